#include "shared/window/connection.h"

#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/applog.h"
#include "shared/core/inifile.h"
#include "shared/core/sysutils.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QFile>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kConnect = QStringLiteral("CONNECT");

qint64 systemUptimeMs()
{
    QFile f(QStringLiteral("/proc/uptime"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return qint64(QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0).toDouble() * 1000);
}

// Fills the hooks a caller left empty with the real actions.
ConnectHooks withDefaults(ConnectHooks h, ConnectionVariant variant, Database *db, ConnectionSettings *vars = nullptr)
{
    if (!h.ctrlHeld)
        h.ctrlHeld = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier); };
    if (!h.showDialog)
        h.showDialog = [variant, db, vars] { return ShowConnectionDialog(variant, db, vars); };
    if (!h.message)
        h.message = [](const QString &text) { ShowPlainMessage(QApplication::activeWindow(), text); };
    if (!h.balloon)
        h.balloon = [](const QString &, bool) {};
    for (auto *f : {&h.beforeReconnect, &h.afterReconnect, &h.clearUser, &h.reloadCallList})
        if (!*f)
            *f = [] {};
    if (!h.terminate)
        h.terminate = [] { QCoreApplication::exit(0); };
    if (!h.login)
        h.login = [] { return true; };
    if (!h.delay)
        h.delay = [](int ms) { LightDelay(ms); };
    if (!h.uptimeMs)
        h.uptimeMs = systemUptimeMs;
    return h;
}

void toForeground()
{
    if (QWidget *w = QApplication::activeWindow()) {
        w->raise();
        w->activateWindow();
    }
}

// The section of the account the dialog shows and writes: the collector's own account
// ([COLLECTOR]) when it has one, else [CONNECT]'s, which the administration program uses.
QString AccountSection(ConnectionVariant variant, const IniFile &ini)
{
    const bool own = variant == ConnectionVariant::Brenvik &&
                     !ini.readString(CollectorAccountSection(), QStringLiteral("user")).trimmed().isEmpty();
    return own ? CollectorAccountSection() : kConnect;
}

// [CONNECT] as the administration program reads it. The port defaults to 3306; it is
// read too, since on this system the server may listen on a port of its own.
ConnectionSettings readTalvoraSettings(const LogFile &log, const ConnectHooks &hooks)
{
    IniFile ini(ConnectionSettingsPath(), true);
    if (!ini.lastError().isEmpty()) {
        log.tryDated(QStringLiteral(", Чтение настроек подключения программы"));
        hooks.message(QStringLiteral("Ошибка чтения настроек подключения: ") + ini.lastError());
    }
    return ConnectionSettings::fromIni(ini);
}

} // namespace

QString ArchiveDateText(const QString &name)
{
    QString d;
    for (QChar c : name)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            d += c;
    if (d.size() != 10)
        return {};
    return QStringLiteral("Дата: ") + d.mid(0, 2) + QLatin1Char('.') + d.mid(2, 2) + QLatin1Char('.') + d.mid(4, 2) +
           QLatin1Char(' ') + d.mid(6, 2) + QLatin1Char(':') + d.mid(8, 2);
}

QString ConnectionSettingsPath()
{
    return SettingsFilePath(QStringLiteral("admin.ini"));
}

TfrmChangeConnection::TfrmChangeConnection(ConnectionVariant variant, Database *db, const QString &iniPath,
                                           QWidget *parent)
    : TfrmDialog(parent), m_variant(variant), m_iniPath(iniPath)
{
    const bool admin = variant == ConnectionVariant::Talvora;
    setWindowTitle(QStringLiteral("Соединение с базой данных"));
    // Host, user and password may hold ":", "\" and "'" ("127.0.0.1:3307", a password):
    // the key filter of text boxes is not for these boxes.
    setKeyFilterEnabled(false);
    if (!admin)
        setStoredProperties(0); // the collector's dialog is a plain one: no stored position
    auto *form = new QFormLayout;
    auto edit = [this](const QString &name) {
        auto *e = new QLineEdit(body());
        e->setObjectName(name);
        return e;
    };
    edHost = edit(QStringLiteral("edHost"));
    edDbName = edit(QStringLiteral("edDbName"));
    edUser = edit(admin ? QStringLiteral("edtUser") : QStringLiteral("edUser"));
    edPass = edit(admin ? QStringLiteral("edtPwd") : QStringLiteral("edPass"));
    edPort = edit(QStringLiteral("edPort"));
    if (admin) {
        form->addRow(QStringLiteral("Хост или IP сервера MySql:"), edHost);
        form->addRow(QStringLiteral("Имя базы данных:"), edDbName);
        form->addRow(QStringLiteral("Порт:"), edPort);
        form->addRow(QStringLiteral("Пользователь:"), edUser);
        form->addRow(QStringLiteral("Пароль:"), edPass);
    } else {
        edPass->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("Хост или IP"), edHost);
        form->addRow(QStringLiteral("Имя базы данных"), edDbName);
        form->addRow(QStringLiteral("Порт"), edPort);
        form->addRow(QStringLiteral("Имя пользователя"), edUser);
        form->addRow(QStringLiteral("Пароль"), edPass);
    }
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    pnlCtrl = new QLabel(this);
    pnlCtrl->setObjectName(QStringLiteral("pnlCtrl"));
    buttonBar()->insertWidget(0, pnlCtrl);
    if (admin) {
        auto *row = new QHBoxLayout;
        lblBases = new QLabel(QStringLiteral(" Список баз данных:"), body());
        row->addWidget(lblBases, 1);
        btnSelect = new QToolButton(body());
        btnSelect->setObjectName(QStringLiteral("btnSelect"));
        btnSelect->setText(QStringLiteral("\u2191"));
        btnSelect->setToolTip(QStringLiteral("Выбрать из списка"));
        row->addWidget(btnSelect);
        layout->addLayout(row);
        lbBases = new QListWidget(body());
        lbBases->setObjectName(QStringLiteral("lbBases"));
        layout->addWidget(lbBases, 1);
        connect(btnSelect, &QToolButton::clicked, this, &TfrmChangeConnection::selectBase);
        connect(lbBases, &QListWidget::itemDoubleClicked, this, [this] { selectBase(); });
        connect(lbBases, &QListWidget::itemClicked, this,
                [this](QListWidgetItem *item) { pnlCtrl->setText(ArchiveDateText(item->text())); });
    }

    IniFile ini(m_iniPath, true);
    if (!ini.lastError().isEmpty() && !admin) {
        const LogFile &log = db ? db->log() : WidgetsLog();
        log.tryDated(QStringLiteral(", Ошибка № 220-1 ") + ini.lastError());
        TimedMessageDlg(QStringLiteral("Ошибка"), QStringLiteral("Ошибка № 220-1 ") + ini.lastError(), mtError, mbOK,
                        false, 0);
    }
    edHost->setText(ini.readString(kConnect, QStringLiteral("host"), QStringLiteral("localhost")));
    edDbName->setText(ini.readString(kConnect, QStringLiteral("db"), QStringLiteral("cdr")));
    edPort->setText(ini.readString(kConnect, QStringLiteral("port"), QStringLiteral("3306")));
    const QString accountSection = AccountSection(m_variant, ini);
    edUser->setText(ini.readString(accountSection, QStringLiteral("user"), QStringLiteral("userAdmin")));
    edPass->setText(ini.readString(accountSection, QStringLiteral("password")));
    if (admin)
        fillDatabaseList(db);
    resize(admin ? 360 : 300, admin ? 400 : 220);
}

void TfrmChangeConnection::fillDatabaseList(Database *db)
{
    if (!db)
        return;
    QSqlQuery q(db->connection());
    if (!db->isConnected() || !q.exec(QStringLiteral("show databases LIKE \"cdr%\""))) {
        const QString message =
            db->isConnected() ? Database::errorMessage(q.lastError()) : QStringLiteral("нет подключения к серверу");
        db->log().tryLine(QStringLiteral("Ошибка № 34679-654 получения списка баз данных ") + message);
        return;
    }
    lblBases->setText(QStringLiteral("Список баз данных на:\"") + db->settings().host + QStringLiteral("\""));
    while (q.next())
        lbBases->addItem(q.value(0).toString());
}

void TfrmChangeConnection::selectBase()
{
    if (!lbBases || lbBases->count() == 0 || !lbBases->currentItem() || !lbBases->currentItem()->isSelected())
        return;
    edDbName->setText(lbBases->currentItem()->text());
}

ConnectionSettings TfrmChangeConnection::enteredSettings() const
{
    ConnectionSettings s;
    s.host = edHost->text().trimmed();
    s.database = edDbName->text().trimmed();
    s.user = edUser->text().trimmed();
    s.password = edPass->text().trimmed();
    s.port = edPort->text().trimmed().toInt();
    IniFile ini(m_iniPath, true);
    s.socket = ini.readString(kConnect, QStringLiteral("socket"));
    return s;
}

bool TfrmChangeConnection::writeSettings()
{
    IniFile ini(m_iniPath, true);
    bool ok = false;
    const int port = edPort->text().trimmed().toInt(&ok);
    if (!ok || port <= 0 || port > 65535) {
        ShowPlainMessage(this, QStringLiteral("\"") + edPort->text() + QStringLiteral("\" - недопустимый номер порта"));
        return false;
    }
    if (m_variant == ConnectionVariant::Talvora) {
        return ini.writeValues(kConnect, {{QStringLiteral("host"), edHost->text()},
                                          {QStringLiteral("db"), edDbName->text()},
                                          {QStringLiteral("port"), QString::number(port)},
                                          {QStringLiteral("user"), edUser->text()},
                                          {QStringLiteral("password"), edPass->text()}});
    }
    // The collector's own account, when it has one, stays in its section: [CONNECT]'s
    // account is the administration program's.
    const QString accountSection = AccountSection(m_variant, ini);
    return ini.writeValues(kConnect, {{QStringLiteral("host"), edHost->text()},
                                      {QStringLiteral("db"), edDbName->text()},
                                      {QStringLiteral("port"), edPort->text()}}) &&
           ini.writeValues(accountSection, {{QStringLiteral("user"), edUser->text()},
                                            {QStringLiteral("password"), edPass->text().trimmed()}});
}

void TfrmChangeConnection::accept()
{
    if (!writeSettings())
        return;
    TfrmDialog::accept();
}

bool ShowConnectionDialog(ConnectionVariant variant, Database *db, ConnectionSettings *variables, QWidget *parent)
{
    TfrmChangeConnection dlg(variant, db, ConnectionSettingsPath(), parent);
    dlg.raise();
    dlg.activateWindow();
    const bool ok = dlg.exec() == QDialog::Accepted;
    if (ok && variables)
        *variables = dlg.enteredSettings();
    return ok;
}

bool ConnectAtStartTalvora(Database &db, ConnectHooks hooks)
{
    hooks = withDefaults(std::move(hooks), ConnectionVariant::Talvora, &db);
    for (;;) {
        const ConnectionSettings s = readTalvoraSettings(db.log(), hooks);
        if (hooks.ctrlHeld() && hooks.showDialog()) {
            toForeground();
            continue;
        }
        QString error;
        if (db.connect(s, &error) && db.isConnected())
            return true;
        db.log().tryDated(QStringLiteral(", Ошибка № 121 ") + error);
        hooks.message(QStringLiteral("Не удалось подключиться к серверу. Сервер MYSQL не найден \r\n") + error);
        db.disconnect();
        if (!hooks.showDialog()) {
            toForeground();
            return false;
        }
    }
}

bool ReconnectTalvora(Database &db, ConnectHooks hooks)
{
    hooks = withDefaults(std::move(hooks), ConnectionVariant::Talvora, &db);
    for (;;) {
        if (!hooks.showDialog())
            return false;
        const ConnectionSettings s = readTalvoraSettings(db.log(), hooks);
        try {
            hooks.beforeReconnect();
            db.disconnect();
            QString error;
            if (!db.connect(s, &error))
                throw AppError(error);
            hooks.afterReconnect();
            break;
        } catch (const std::exception &e) {
            db.log().tryDated(QStringLiteral(", Ошибка подключения ") + ErrorText(e));
            TimedMessageDlg(QStringLiteral("Чтение настроек подключения"),
                            QStringLiteral("Ошибка подключения к \"") + s.database + QStringLiteral("\"\r\n") +
                                ErrorText(e),
                            mtWarning, mbOK, false, 5, ButtonFaceColor());
        }
    }
    while (!hooks.login()) {
        hooks.clearUser();
        if (TimedMessageDlg(QStringLiteral("Авторизация"),
                            QStringLiteral("\r\n Перерегистрация не выполнена. Закрыть программу "), mtConfirmation,
                            mbYes | mbNo, false, 0) == mrYes) {
            hooks.terminate();
            return false;
        }
    }
    hooks.reloadCallList();
    return true;
}

void SaveConnectionAtEnd(const ConnectionSettings &settings, const QString &iniPath, const LogFile &log)
{
    IniFile ini(iniPath, true);
    if (ini.lastError().isEmpty() &&
        ini.writeValues(kConnect, {{QStringLiteral("host"), settings.host}, {QStringLiteral("db"), settings.database}}))
        return;
    log.tryDated(QStringLiteral(", Ошибка сохранения настроек dataModule finalization: ") + ini.lastError());
}

void ConnectAtStartBrenvik(ConnectHooks hooks)
{
    hooks = withDefaults(std::move(hooks), ConnectionVariant::Brenvik, nullptr);
    while (hooks.ctrlHeld() && hooks.showDialog())
        toForeground();
}

ConnectionSettings ReadBrenvikConnection(const LogFile &log, QString *connectDelay, ConnectHooks hooks)
{
    hooks = withDefaults(std::move(hooks), ConnectionVariant::Brenvik, nullptr);
    IniFile ini(ConnectionSettingsPath(), true);
    if (!ini.lastError().isEmpty()) {
        log.tryDated(QStringLiteral(", Чтение настроек подключения программы"));
        QApplication::beep();
        hooks.message(QStringLiteral("Ошибка чтения настроек подключения: ") + ini.lastError());
    }
    if (connectDelay)
        *connectDelay = ini.readString(kConnect, QStringLiteral("connectDelay"), QStringLiteral("10")).trimmed();
    return ConnectionSettings::fromIni(ini, CollectorAccountSection());
}

bool FirstConnectBrenvik(Database &db, const ConnectionSettings &variables, int delaySeconds, ConnectHooks hooks)
{
    ConnectionSettings vars = variables;
    hooks = withDefaults(std::move(hooks), ConnectionVariant::Brenvik, &db, &vars);
    const qint64 up = hooks.uptimeMs();
    if (up >= 0 && up < 200000 && delaySeconds > 0)
        hooks.delay(delaySeconds * 1000);
    QString error;
    if (db.connect(variables, &error))
        return true;
    db.log().tryDated(QStringLiteral(", Ошибка № 121 ") + error);
    const QString text = QStringLiteral("Не удалось подключиться к серверу MYSQL.\r\n") + error;
    hooks.message(text);
    hooks.balloon(text, true);
    return false;
}

bool CheckConnectionBrenvik(Database &db, ConnectionSettings &variables, ConnectHooks hooks)
{
    hooks = withDefaults(std::move(hooks), ConnectionVariant::Brenvik, &db, &variables);
    for (;;) {
        QString error;
        bool ok = db.connect(variables, &error);
        if (ok) {
            QSqlQuery q(db.connection());
            ok = q.exec(QStringLiteral("SELECT NOW()"));
            if (!ok)
                error = Database::errorMessage(q.lastError());
        }
        if (ok) {
            hooks.afterReconnect();
            hooks.balloon(QStringLiteral("Подключение выполнено"), false);
            return true;
        }
        hooks.balloon(QStringLiteral("Не удалось подключиться к серверу\r\n") + error, true);
        if (!hooks.showDialog())
            return false;
    }
}

QString BrenvikConnectOutcome(bool connected, const QString &database)
{
    return connected ? QStringLiteral("Data Base \"") + database + QStringLiteral("\" Подключение выполнено.")
                     : QStringLiteral("Ошибка: - Подключение к базе данных \"") + database +
                           QStringLiteral("\" не установлено.");
}
