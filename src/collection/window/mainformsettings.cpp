// The main window's settings: read into the controls, applied to the engine as they
// change, saved group by group.
#include "collection/core/collectorengine.h"
#include "collection/window/collectortabs.h"
#include "collection/window/mainform.h"
#include "collection/window/tfrmlineconv.h"
#include "shared/core/apphome.h"
#include "shared/core/inifile.h"
#include "shared/window/timedmessage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedValueRollback>

namespace collection {

void TMainForm::wireSettingControls()
{
    const auto apply = [this] { applyParserControls(); };
    connect(m_general->chbAlowIncoming, &QCheckBox::toggled, this, apply);
    connect(m_general->edtIncMark, &QLineEdit::textChanged, this, apply);
    connect(m_general->maskLength, &QLineEdit::textChanged, this, apply);
    connect(m_general->chbDontWriteNul, &QCheckBox::toggled, this, apply);
    connect(m_general->cbbFormatDate, &QComboBox::currentIndexChanged, this, apply);
    connect(m_lines->chbLineConv, &QCheckBox::toggled, this, apply);
    connect(m_round->rbRoundAsIs, &QRadioButton::toggled, this, apply);
    // Reconnecting while an address is typed would lose the link: the link's boxes are
    // applied by "Сохранить" (or "Подключение"), and the status bar says so.
    const auto linkChanged = [this] {
        if (!m_showingSettings)
            setStatus(2, QStringLiteral("Настройки связи изменены: применятся после \"Сохранить\""));
    };
    for (QComboBox *c :
         {m_link->cbb_port, m_link->cbb_speed, m_link->cbb_dataBits, m_link->cbb_StopBits, m_link->cbb_parity})
        connect(c, &QComboBox::activated, this, linkChanged);
    for (QLineEdit *e : {m_link->edtIP, m_link->edtTCPport, m_link->edtEOL, m_link->edtLoginPassword,
                         m_link->edtLoginTimeout, m_link->edtNoData, m_link->edtListenAddress, m_link->edtListenPort,
                         m_link->edtAllowedPeers, m_link->edtCdrFile})
        connect(e, &QLineEdit::textEdited, this, linkChanged);
    for (QRadioButton *r : {m_link->rbTcp, m_link->rbComPort, m_link->rbTcpServer, m_link->rbCdrFile})
        connect(r, &QRadioButton::clicked, this, linkChanged);
    connect(m_link->cbbLoginPreset, &QComboBox::activated, this, linkChanged);
}

void TMainForm::applyParserControls()
{
    if (m_showingSettings)
        return;
    CollectorSettings s = m_engine.settings();
    const ParserSettings before = s.parser;
    s.parser = settingsFromControls().parser;
    const QStringList changes = ParserSettingsChanges(before, s.parser);
    if (changes.isEmpty())
        return;
    // The next line is parsed, checked and stored by the new rules; the file keeps them
    // with "Сохранить" and at the end of the program.
    m_engine.setSettings(s);
    const QString text = QStringLiteral("Применено к следующим строкам: ") + changes.join(QStringLiteral("; "));
    m_engine.logs().smdr.tryDated(QStringLiteral(", ") + text);
    addMemo(text);
}

void TMainForm::applyToControls(const CollectorSettings &s)
{
    const QScopedValueRollback<bool> filling(m_showingSettings, true);
    m_general->showSettings(s);
    m_lines->chbLineConv->setChecked(s.parser.convertLine);
    m_round->showSettings(s);
    setOpacity(s.alphaBlend);
    N_startCollapse->setChecked(s.startCollapsed);
    m_link->showSettings(s);
}

void TMainForm::readSettings()
{
    m_engine.logs().smdr.tryDated(QStringLiteral(", Чтение настроек..."));
    const IniFile ini(SettingsFilePath(QStringLiteral("admin.ini")), true);
    if (!ini.lastError().isEmpty()) {
        m_engine.logs().smdr.tryDated(QStringLiteral(", Чтение настроек подключения программы"));
        QApplication::beep();
        ShowPlainMessage(this, QStringLiteral("Ошибка чтения настроек подключения: ") + ini.lastError());
    }
    const CollectorSettings s = CollectorSettings::read(ini);
    applyToControls(s);
    m_engine.setSettings(s);
}

CollectorSettings TMainForm::settingsFromControls() const
{
    CollectorSettings s = m_engine.settings(); // the connection and the serial device stay
    m_general->readInto(s);
    s.parser.convertLine = m_lines->chbLineConv->isChecked();
    m_round->readInto(s);
    s.alphaBlend = m_alpha;
    s.startCollapsed = N_startCollapse->isChecked();
    m_link->readInto(s);
    return s;
}

void TMainForm::N_storeSettingsClick()
{
    m_closing = false;
    btnCstoreClick();
}

void TMainForm::btnCstoreClick()
{
    using Group = CollectorSettings::Group;
    const LogFile &log = m_engine.logs().smdr;
    IniFile ini(SettingsFilePath(QStringLiteral("admin.ini")), true);
    m_general->fillEmptyDelay();
    const CollectorSettings before = m_engine.settings();
    CollectorSettings s = settingsFromControls();
    // CONNECT: the connection in use and the start-up delay; a failure ends the saving.
    if (!s.connection.toIni(ini, CollectorAccountSection()) ||
        !ini.writeString(QStringLiteral("CONNECT"), QStringLiteral("connectDelay"), s.connectDelay)) {
        log.tryDated(QStringLiteral(", Ошибка № 2761 ") + ini.lastError());
        return;
    }
    // The other groups one after the other, each failure told on its own.
    QString error = saveGroup(ini, s, Group::Calls);
    if (!error.isEmpty())
        log.tryDated(QStringLiteral(", Ошибка № 286 ") + error);
    error = saveGroup(ini, s, Group::DateFormat);
    if (!error.isEmpty()) {
        log.tryDated(QStringLiteral(", Ошибка № 300-23 ") + error);
        TimedMessageDlg(QStringLiteral("Ошибка"), QStringLiteral("Ошибка № 300-23 ") + error, mtError, mbOK, false, 0);
    }
    error = saveGroup(ini, s, Group::Tcp);
    if (!error.isEmpty())
        log.tryDated(QStringLiteral(", Ошибка № 10-01 сохранения настроек ком порта ") + error);
    else
        m_link->passwordSaved(s.tcp.login.password);
    m_engine.setSettings(s);

    // Another link type, or new settings of a listening or file link: the old link closes
    // and the new one starts.
    const bool switched =
        s.linkKind() != before.linkKind() ||
        (s.linkKind() == LinkKind::TcpServer &&
         (s.tcp.listenAddress != before.tcp.listenAddress || s.tcp.listenPort != before.tcp.listenPort ||
          s.tcp.allowedPeers != before.tcp.allowedPeers || s.tcp.ipAddress != before.tcp.ipAddress ||
          s.tcp.eol != before.tcp.eol)) ||
        (s.linkKind() == LinkKind::CdrFile && s.cdrFile.path != before.cdrFile.path);
    if (switched) {
        if (!m_closing) {
            m_engine.stopLink();
            m_engine.startLink();
            checkSerialOpened();
        }
    } else if (s.tcpMode()) {
        // The supervision connects again with the new address, port and line end.
        TcpSource &tcp = m_engine.tcp();
        TcpSettings t = s.tcp;
        bool ok = tcp.setup(t, &error);
        if (ok && !tcp.isIdle()) {
            tcp.disconnectFromPbx();
            ok = tcp.setup(t, &error);
        }
        m_link->edtEOL->setText(t.eol);
        if (!ok) {
            log.tryDated(QStringLiteral(", Ошибка запуска клиента ") + error);
            TimedMessageDlg(QStringLiteral("Ошибка"),
                            QStringLiteral("Ошибка ...") + error + QStringLiteral("\r\n") + tcp.lastErrorText(),
                            mtError, mbOK, false, 5);
        }
    }

    error = saveGroup(ini, s, Group::ComPort);
    if (!error.isEmpty()) {
        log.tryDated(QStringLiteral(", Ошибка № 1001 сохранения настроек ком порта ") + error);
        return;
    }
    if (s.serialMode() && !switched && !m_closing && !m_engine.InitComm())
        showPortFailure();
    setStatus(2, QStringLiteral("Настройки сохранены"));
}

} // namespace collection
