// talvora-web: the web portal of the call accounting. Department heads and employees see
// their calls in a browser, the administrator all of them.
//   talvora-web [--home DIR]                      serves (Setting/portal.ini, Setting/admin.ini)
//   talvora-web --setup-account [--account-host HOST] [--server-user NAME [--server-socket FILE]
//               [--server-password-stdin]] [--home DIR]
//       makes the portal's read-only server account with a new password and writes it to
//       [PORTAL] of Setting/admin.ini; connects to the server of [CONNECT] as its account, or
//       as NAME (a server account that may create accounts: root over the socket file).
// Log: portal.log in the program folder. SIGTERM and SIGINT stop it.
#include "platform/core/singleinstance.h"
#include "platform/core/termsignals.h"
#include "portal/app/webserver.h"
#include "portal/core/websettings.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/dbsetup.h"
#include "shared/core/inifile.h"
#include "shared/core/passwords.h"
#include "shared/core/programlocale.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

#include <sys/stat.h>
#include <thread>

namespace {

struct ServerAccount {
    QString user;
    QString socket;
    bool passwordOnStdin = false;
};

int setupAccount(const QString &accountHost, const ServerAccount &server, const LogFile &log)
{
    QTextStream err(stderr);
    IniFile admin(SettingsFilePath(QStringLiteral("admin.ini")), true);
    ConnectionSettings settings = ConnectionSettings::fromIni(admin);
    if (!server.user.isEmpty()) {
        settings.user = server.user;
        settings.password.clear();
        if (!server.socket.isEmpty())
            settings.socket = server.socket;
        if (server.passwordOnStdin) {
            QString error;
            if (!passwords::ReadSecret({passwords::SecretSource::StandardInput, {}}, &settings.password, &error)) {
                err << error << Qt::endl;
                return 2;
            }
        }
    }
    Database db(log);
    QString error;
    if (!db.connect(settings, &error)) {
        err << "Нет соединения с базой данных \"" << settings.database << "\": " << error << Qt::endl;
        return 1;
    }
    const QString section = portal::PortalAccountSection();
    QString user = admin.readString(section, QStringLiteral("user")).trimmed();
    if (user.isEmpty())
        user = dbsetup::PortalUser();
    const QString password = passwords::Random(24);
    try {
        dbsetup::GrantPortalAccount(db, settings.database, user, accountHost, password);
    } catch (const AppError &e) {
        err << e.text() << Qt::endl;
        return 1;
    }
    if (!admin.writeValues(section, {{QStringLiteral("user"), user}, {QStringLiteral("password"), password}})) {
        err << "Не удалось записать " << admin.path() << ": " << admin.lastError() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "Учётная запись портала " << user << "@" << accountHost << " (только чтение) записана в "
                        << admin.path() << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    ::umask(077);
    // The PDF downloads are drawn by the report engine: QtGui on the "offscreen" platform,
    // no display.
    platform::PrepareOffscreenGui();
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talvora-web"));
    ApplyProgramLocale();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Веб-портал учёта звонков."));
    parser.addHelpOption();
    const QCommandLineOption home(QStringLiteral("home"), QStringLiteral("Program folder (Setting/, portal.log)."),
                                  QStringLiteral("dir"));
    const QCommandLineOption setup(QStringLiteral("setup-account"),
                                   QStringLiteral("Create the portal's read-only database account and exit."));
    const QCommandLineOption accountHost(QStringLiteral("account-host"),
                                         QStringLiteral("Host part of that account (default localhost)."),
                                         QStringLiteral("host"), QStringLiteral("localhost"));
    const QCommandLineOption serverUser(QStringLiteral("server-user"),
                                        QStringLiteral("Server account that creates it (default: that of admin.ini)."),
                                        QStringLiteral("name"));
    const QCommandLineOption serverSocket(QStringLiteral("server-socket"),
                                          QStringLiteral("Socket file of the server for --server-user."),
                                          QStringLiteral("file"));
    const QCommandLineOption serverPassword(QStringLiteral("server-password-stdin"),
                                            QStringLiteral("Read the password of --server-user from standard input."));
    parser.addOptions({home, setup, accountHost, serverUser, serverSocket, serverPassword});
    parser.process(app);
    apphome::set(apphome::resolve(app.arguments()));
    const LogFile log(GetAppDir() + QStringLiteral("portal.log"));
    QTextStream err(stderr);

    if (parser.isSet(setup))
        return setupAccount(parser.value(accountHost),
                            {parser.value(serverUser), parser.value(serverSocket), parser.isSet(serverPassword)}, log);

    QString problems;
    const portal::WebSettings settings =
        portal::WebSettings::fromIni(IniFile(SettingsFilePath(QStringLiteral("portal.ini"))), &problems);
    if (!problems.isEmpty()) {
        log.tryDated(QStringLiteral(", portal.ini: ") + problems);
        err << "portal.ini: " << problems << Qt::endl;
        return 2;
    }
    const ConnectionSettings connection =
        portal::PortalConnection(IniFile(SettingsFilePath(QStringLiteral("admin.ini")), true));

    portal::WebServer server(settings, connection, log);
    QString error;
    if (!server.bind(&error)) {
        log.tryDated(QStringLiteral(", ") + error);
        err << error << Qt::endl;
        return 2;
    }
    const QString where = (settings.tls() ? QStringLiteral("https://") : QStringLiteral("http://")) + settings.address +
                          QLatin1Char(':') + QString::number(server.port());
    server.logLine(QStringLiteral("Портал запущен: ") + where);
    // The test and the service read the address from here.
    QTextStream(stdout) << "listening on " << where << Qt::endl;

    std::thread serving([&server] { server.run(); });
    platform::WatchTerminationSignals(&app, [&server] {
        server.stop();
        QCoreApplication::quit();
    });
    const int status = QCoreApplication::exec();
    server.stop();
    serving.join();
    server.logLine(QStringLiteral("Портал остановлен"));
    return status;
}
