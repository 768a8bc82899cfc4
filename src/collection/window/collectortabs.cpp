#include "collection/window/collectortabs.h"

#include "collection/core/collectorsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace collection {

namespace {

// Items go in as given, and callers store the index of the choice. Inserting or reordering items
// would therefore change the meaning of settings already saved.
QComboBox *combo(QWidget *parent, const QString &name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    return c;
}

} // namespace

// --- "Ком порт" ------------------------------------------------------------------------

LinkTab::LinkTab(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    auto *linkLayout = new QHBoxLayout;
    outer->addLayout(linkLayout);
    auto *type = new QGroupBox(QStringLiteral("Тип подключения"), this);
    type->setObjectName(QStringLiteral("rgTypeConnection"));
    auto *typeLayout = new QVBoxLayout(type);
    rbComPort = new QRadioButton(QStringLiteral("Ком порт"), type);
    rbTcp = new QRadioButton(QStringLiteral("TCP/IP"), type);
    rbTcpServer = new QRadioButton(QStringLiteral("TCP-сервер"), type);
    rbCdrFile = new QRadioButton(QStringLiteral("Файл CDR"), type);
    rbComPort->setChecked(true);
    typeLayout->addWidget(rbComPort);
    typeLayout->addWidget(rbTcp);
    typeLayout->addWidget(rbTcpServer);
    typeLayout->addWidget(rbCdrFile);
    typeLayout->addStretch(1);
    linkLayout->addWidget(type);
    auto *serial = new QFormLayout;
    cbb_port = combo(this, QStringLiteral("cbb_port"),
                     {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                      QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    QStringList rates{QStringLiteral("Custom")};
    for (int i = 1; i < 16; ++i)
        rates << SerialSettings::baudRateText(i);
    cbb_speed = combo(this, QStringLiteral("cbb_speed"), rates);
    cbb_dataBits = combo(
        this, QStringLiteral("cbb_dataBits"),
        {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    cbb_StopBits = combo(this, QStringLiteral("cbb_StopBits"),
                         {QStringLiteral("1"), QStringLiteral("15"), QStringLiteral("2"), QString()});
    cbb_parity = combo(this, QStringLiteral("cbb_parity"),
                       {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"), QStringLiteral("Mark"),
                        QStringLiteral("Space")});
    serial->addRow(QStringLiteral("Порт"), cbb_port);
    serial->addRow(QStringLiteral("Скорость"), cbb_speed);
    serial->addRow(QStringLiteral("Биты данных"), cbb_dataBits);
    serial->addRow(QStringLiteral("Стоп биты"), cbb_StopBits);
    serial->addRow(QStringLiteral("Чётность"), cbb_parity);
    linkLayout->addLayout(serial);
    auto *tcp = new QFormLayout;
    edtIP = new QLineEdit(this);
    edtIP->setObjectName(QStringLiteral("edtIP"));
    edtTCPport = new QLineEdit(QStringLiteral("5100"), this);
    edtTCPport->setObjectName(QStringLiteral("edtTCPport"));
    edtEOL = new QLineEdit(QStringLiteral("#10#13"), this);
    edtEOL->setObjectName(QStringLiteral("edtEOL"));
    edtEOL->setToolTip(QStringLiteral("Признак конца строки"));
    tcp->addRow(QStringLiteral("IP АТС"), edtIP);
    tcp->addRow(QStringLiteral("TCP порт"), edtTCPport);
    tcp->addRow(QStringLiteral("Конец строки"), edtEOL);
    btnCconnect = new QPushButton(QStringLiteral("Подключение"), this);
    btnCconnect->setObjectName(QStringLiteral("btnCconnect"));
    btnCdisconnect = new QPushButton(QStringLiteral("Отключение"), this);
    btnCdisconnect->setObjectName(QStringLiteral("btnCdisconnect"));
    btnCstore = new QPushButton(QStringLiteral("Сохранить"), this);
    btnCstore->setObjectName(QStringLiteral("btnCstore"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnCconnect);
    buttons->addWidget(btnCdisconnect);
    buttons->addWidget(btnCstore);
    tcp->addRow(buttons);
    linkLayout->addLayout(tcp, 1);

    auto *more = new QHBoxLayout;
    outer->addLayout(more);
    auto *login = new QGroupBox(QStringLiteral("Вход в АТС (TCP/IP)"), this);
    auto *loginLayout = new QFormLayout(login);
    cbbLoginPreset = new QComboBox(login);
    cbbLoginPreset->setObjectName(QStringLiteral("cbbLoginPreset"));
    cbbLoginPreset->addItem(QStringLiteral("Без входа"));
    for (const LoginPreset &preset : LoginPresets())
        cbbLoginPreset->addItem(preset.name);
    cbbLoginPreset->addItem(QStringLiteral("Свой сценарий"));
    edtLoginScript = new QPlainTextEdit(login);
    edtLoginScript->setObjectName(QStringLiteral("edtLoginScript"));
    edtLoginScript->setToolTip(QStringLiteral("По строке на шаг: «ожидать => отправить»; {password} — пароль"));
    edtLoginScript->setMaximumHeight(70);
    edtLoginPassword = new QLineEdit(login);
    edtLoginPassword->setObjectName(QStringLiteral("edtLoginPassword"));
    edtLoginPassword->setEchoMode(QLineEdit::Password);
    edtLoginTimeout = new QLineEdit(QStringLiteral("10"), login);
    edtLoginTimeout->setObjectName(QStringLiteral("edtLoginTimeout"));
    edtLoginTimeout->setValidator(new QIntValidator(1, 600, edtLoginTimeout));
    loginLayout->addRow(QStringLiteral("Сценарий"), cbbLoginPreset);
    loginLayout->addRow(edtLoginScript);
    loginLayout->addRow(QStringLiteral("Пароль"), edtLoginPassword);
    loginLayout->addRow(QStringLiteral("Ждать приглашение (сек.)"), edtLoginTimeout);
    connect(cbbLoginPreset, &QComboBox::activated, this, &LinkTab::applyPreset);
    more->addWidget(login);

    auto *server = new QGroupBox(QStringLiteral("TCP-сервер"), this);
    auto *serverLayout = new QFormLayout(server);
    edtListenAddress = new QLineEdit(QStringLiteral("0.0.0.0"), server);
    edtListenAddress->setObjectName(QStringLiteral("edtListenAddress"));
    edtListenPort = new QLineEdit(QStringLiteral("1150"), server);
    edtListenPort->setObjectName(QStringLiteral("edtListenPort"));
    edtListenPort->setToolTip(QStringLiteral("Порт не ниже 1024"));
    edtAllowedPeers = new QLineEdit(server);
    edtAllowedPeers->setObjectName(QStringLiteral("edtAllowedPeers"));
    edtAllowedPeers->setPlaceholderText(QStringLiteral("пусто: только «IP АТС»"));
    chbListenReply = new QCheckBox(QStringLiteral("Отвечать на каждую строку"), server);
    chbListenReply->setObjectName(QStringLiteral("chbListenReply"));
    edtNoData = new QLineEdit(QStringLiteral("60"), server);
    edtNoData->setObjectName(QStringLiteral("edtNoData"));
    edtNoData->setValidator(new QIntValidator(0, 100000, edtNoData));
    serverLayout->addRow(QStringLiteral("Адрес приёма"), edtListenAddress);
    serverLayout->addRow(QStringLiteral("Порт приёма"), edtListenPort);
    serverLayout->addRow(QStringLiteral("Адреса АТС"), edtAllowedPeers);
    serverLayout->addRow(chbListenReply);
    serverLayout->addRow(QStringLiteral("Нет данных, предупредить через (мин.)"), edtNoData);
    more->addWidget(server);

    auto *file = new QGroupBox(QStringLiteral("Файл CDR"), this);
    auto *fileLayout = new QFormLayout(file);
    edtCdrFile = new QLineEdit(file);
    edtCdrFile->setObjectName(QStringLiteral("edtCdrFile"));
    edtCdrFile->setPlaceholderText(QStringLiteral("/var/log/asterisk/cdr-csv/Master.csv"));
    fileLayout->addRow(QStringLiteral("Файл"), edtCdrFile);
    more->addWidget(file, 1);
}

void LinkTab::applyPreset(int index)
{
    const QList<LoginPreset> &presets = LoginPresets();
    if (index == 0) {
        edtLoginScript->clear();
    } else if (index <= presets.size()) {
        const LoginPreset &preset = presets[index - 1];
        LoginSettings login;
        login.steps = preset.steps;
        edtLoginScript->setPlainText(login.scriptText());
        edtTCPport->setText(preset.port);
        m_presetPassword = preset.defaultPassword;
        showPasswordState();
    }
}

void LinkTab::passwordSaved(const QString &password)
{
    m_keptPassword = password;
    m_presetPassword.clear();
    showPasswordState();
}

void LinkTab::showPasswordState()
{
    edtLoginPassword->clear();
    edtLoginPassword->setPlaceholderText(!m_keptPassword.isEmpty() ? QStringLiteral("пароль сохранён")
                                         : !m_presetPassword.isEmpty() ? QStringLiteral("пароль АТС по умолчанию")
                                                                       : QStringLiteral("нет пароля"));
}

// Answers from the button on screen, which may differ from the settings in use until they are
// saved or a connection is started.
bool LinkTab::serialChosen() const
{
    return rbComPort->isChecked();
}

void LinkTab::showSettings(const CollectorSettings &s)
{
    cbb_port->setCurrentIndex(s.serial.comPort);
    cbb_speed->setCurrentIndex(s.serial.baudRate);
    cbb_dataBits->setCurrentIndex(s.serial.dataBits);
    cbb_parity->setCurrentIndex(s.serial.parity);
    cbb_StopBits->setCurrentIndex(s.serial.stopBits);
    const QList<QRadioButton *> kinds{rbComPort, rbTcp, rbTcpServer, rbCdrFile};
    kinds.value(s.tcp.typeConnection, rbComPort)->setChecked(true);
    edtTCPport->setText(s.tcp.tcpPort);
    edtIP->setText(s.tcp.ipAddress);
    edtEOL->setText(s.tcp.eol);
    const LoginSettings &login = s.tcp.login;
    int preset = login.enabled() ? cbbLoginPreset->count() - 1 : 0;
    for (int i = 0; i < LoginPresets().size(); ++i)
        if (login.enabled() && LoginPresets()[i].steps == login.steps)
            preset = i + 1;
    cbbLoginPreset->setCurrentIndex(preset);
    edtLoginScript->setPlainText(login.scriptText());
    m_keptPassword = login.password;
    m_presetPassword.clear();
    showPasswordState();
    edtLoginTimeout->setText(QString::number(login.timeoutSeconds));
    edtNoData->setText(QString::number(s.tcp.noDataMinutes));
    edtListenAddress->setText(s.tcp.listenAddress);
    edtListenPort->setText(s.tcp.listenPort);
    edtAllowedPeers->setText(s.tcp.allowedPeers);
    chbListenReply->setChecked(s.tcp.listenReply);
    edtCdrFile->setText(s.cdrFile.path);
}

void LinkTab::readInto(CollectorSettings &s) const
{
    s.serial.comPort = cbb_port->currentIndex();
    s.serial.baudRate = cbb_speed->currentIndex();
    s.serial.dataBits = cbb_dataBits->currentIndex();
    s.serial.parity = cbb_parity->currentIndex();
    s.serial.stopBits = cbb_StopBits->currentIndex();
    s.tcp.typeConnection = rbTcp->isChecked() ? 1 : rbTcpServer->isChecked() ? 2 : rbCdrFile->isChecked() ? 3 : 0;
    s.tcp.tcpPort = edtTCPport->text().trimmed();
    s.tcp.ipAddress = edtIP->text().trimmed();
    s.tcp.eol = edtEOL->text().trimmed();
    LoginSettings &login = s.tcp.login;
    login.steps = LoginSettings::parseScript(edtLoginScript->toPlainText());
    // A typed password replaces the kept one; an empty box keeps it (or a preset's default).
    if (!edtLoginPassword->text().isEmpty())
        login.password = edtLoginPassword->text();
    else if (!m_keptPassword.isEmpty())
        login.password = m_keptPassword;
    else if (!m_presetPassword.isEmpty())
        login.password = m_presetPassword;
    bool ok = false;
    const int timeout = edtLoginTimeout->text().trimmed().toInt(&ok);
    login.timeoutSeconds = ok ? std::clamp(timeout, 1, 600) : 10;
    const int noData = edtNoData->text().trimmed().toInt(&ok);
    s.tcp.noDataMinutes = ok ? std::max(0, noData) : 60;
    s.tcp.listenAddress = edtListenAddress->text().trimmed();
    s.tcp.listenPort = edtListenPort->text().trimmed();
    s.tcp.allowedPeers = edtAllowedPeers->text().trimmed();
    s.tcp.listenReply = chbListenReply->isChecked();
    s.cdrFile.path = edtCdrFile->text().trimmed();
}

// --- "Общие" ---------------------------------------------------------------------------

GeneralTab::GeneralTab(QWidget *parent) : QWidget(parent)
{
    auto *generalLayout = new QGridLayout(this);
    auto *incoming = new QGroupBox(QStringLiteral("Входящие звонки: "), this);
    auto *incomingLayout = new QFormLayout(incoming);
    chbAlowIncoming = new QCheckBox(QStringLiteral("Вести запись входящих"), incoming);
    chbAlowIncoming->setObjectName(QStringLiteral("chbAlowIncoming"));
    edtIncMark = new QLineEdit(QStringLiteral("I"), incoming);
    edtIncMark->setObjectName(QStringLiteral("edtIncMark"));
    edtIncMark->setMaxLength(1);
    connect(edtIncMark, &QLineEdit::textEdited, edtIncMark,
            [this](const QString &t) { edtIncMark->setText(t.toUpper()); });
    incomingLayout->addRow(chbAlowIncoming);
    incomingLayout->addRow(QStringLiteral("Признак входящего"), edtIncMark);
    auto *startUp = new QGroupBox(QStringLiteral("Автозапуск: "), this);
    auto *startLayout = new QFormLayout(startUp);
    edtDelay = new QLineEdit(QStringLiteral("10"), startUp);
    edtDelay->setObjectName(QStringLiteral("edtDelay"));
    edtDelay->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), edtDelay));
    startLayout->addRow(QStringLiteral("Подключаться к базе через: (сек.)"), edtDelay);
    chbDontWriteNul = new QCheckBox(QStringLiteral("Игнорировать звонки с \"нулевой\" длительностью"), this);
    chbDontWriteNul->setObjectName(QStringLiteral("chbDontWriteNul"));
    auto *length = new QGroupBox(QStringLiteral("Длинна номера: "), this);
    auto *lengthLayout = new QFormLayout(length);
    maskLength = new QLineEdit(QStringLiteral("3"), length);
    maskLength->setObjectName(QStringLiteral("maskLength"));
    maskLength->setInputMask(QStringLiteral("9"));
    lengthLayout->addRow(QStringLiteral("Не регистрировать звонки\r\nс длинной номера\r\nменее цифр:"), maskLength);
    cbbFormatDate = combo(this, QStringLiteral("cbbFormatDate"),
                          {QStringLiteral("DD.MM.YYYY"), QStringLiteral("DD.MM.YY"), QStringLiteral("MM.DD.YYYY"),
                           QStringLiteral("MM.DD.YY"), QStringLiteral("YYMMDD")});
    cbbFormatDate->setCurrentIndex(2);
    auto *dateRow = new QFormLayout;
    dateRow->addRow(QStringLiteral("Формат даты из АТС:"), cbbFormatDate);
    generalLayout->addWidget(incoming, 0, 0);
    generalLayout->addWidget(startUp, 0, 1);
    generalLayout->addWidget(length, 1, 0);
    auto *right = new QVBoxLayout;
    right->addWidget(chbDontWriteNul);
    right->addLayout(dateRow);
    generalLayout->addLayout(right, 1, 1);
}

void GeneralTab::showSettings(const CollectorSettings &s)
{
    edtDelay->setText(s.connectDelay);
    chbAlowIncoming->setChecked(s.parser.allowIncoming);
    edtIncMark->setText(s.parser.incomingMark);
    maskLength->setText(QString::number(s.parser.minLength));
    chbDontWriteNul->setChecked(s.parser.dontWriteNul);
    cbbFormatDate->setCurrentIndex(s.parser.dateFormat);
}

void GeneralTab::readInto(CollectorSettings &s) const
{
    s.connectDelay = edtDelay->text().trimmed();
    // A reference, not a copy: the assignments below must land in the caller's settings.
    ParserSettings &p = s.parser;
    p.allowIncoming = chbAlowIncoming->isChecked();
    // Capitals are made here again because text put in by showSettings doesn't pass through the
    // textEdited handler.
    p.incomingMark = edtIncMark->text().trimmed().toUpper();
    bool ok = false;
    const int minLength = maskLength->text().trimmed().toInt(&ok);
    // An empty box fails the conversion and gives 0, while "3" gives 3.
    p.minLength = ok ? minLength : 0;
    p.dontWriteNul = chbDontWriteNul->isChecked();
    p.dateFormat = cbbFormatDate->currentIndex();
}

// To be called before readInto when saving, so that the box and the stored value both become "0".
// Blanks alone count as empty.
void GeneralTab::fillEmptyDelay()
{
    if (edtDelay->text().trimmed().isEmpty())
        edtDelay->setText(QStringLiteral("0"));
}

// --- "Округление" ----------------------------------------------------------------------

RoundTab::RoundTab(QWidget *parent) : QGroupBox(parent)
{
    // The tab is itself the group box, so both radio buttons are its direct children and exclude
    // each other.
    setObjectName(QStringLiteral("rgRound"));
    auto *roundLayout = new QVBoxLayout(this);
    rbRoundAsIs = new QRadioButton(QStringLiteral("Как есть"), this);
    rbRoundUp = new QRadioButton(QStringLiteral("Округлять не целые минуты до целых"), this);
    rbRoundUp->setChecked(true);
    roundLayout->addWidget(rbRoundAsIs);
    roundLayout->addWidget(rbRoundUp);
    roundLayout->addStretch(1);
}

void RoundTab::showSettings(const CollectorSettings &s)
{
    (s.parser.roundMode == 0 ? rbRoundAsIs : rbRoundUp)->setChecked(true);
}

void RoundTab::readInto(CollectorSettings &s) const
{
    // Writes just 0 or 1. showSettings shows any stored value other than 0 as rounding up, so a 2
    // would come back from here as 1.
    s.parser.roundMode = rbRoundAsIs->isChecked() ? 0 : 1;
}

} // namespace collection
