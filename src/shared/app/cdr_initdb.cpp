// Prepares a server for the programs: creates the call database with the base
// schema and the first administrator, an account for the programs, and the
// connection settings in Setting/admin.ini of the program folder.

#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/dbsetup.h"
#include "shared/core/inifile.h"
#include "shared/core/passwords.h"
#include "shared/core/schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates the call database and the first administrator."));
    parser.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Server host."), QStringLiteral("host"),
                                  QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Server port."), QStringLiteral("port"),
                                  QStringLiteral("3306"));
    const QCommandLineOption socket(
        QStringLiteral("socket"), QStringLiteral("Server socket (instead of host and port)."), QStringLiteral("path"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Server account that may create databases."),
                                  QStringLiteral("name"), QStringLiteral("root"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Database name."),
                                      QStringLiteral("name"), QStringLiteral("cdr"));
    const QCommandLineOption adminPassword(QStringLiteral("admin-password"),
                                           QStringLiteral("Password of the first administrator (random when absent)."),
                                           QStringLiteral("password"));
    const QCommandLineOption appUser(QStringLiteral("app-user"),
                                     QStringLiteral("Server account the programs connect as (made when given)."),
                                     QStringLiteral("name"));
    const QCommandLineOption appHost(QStringLiteral("app-host"), QStringLiteral("Host part of that account."),
                                     QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption home(QStringLiteral("home"),
                                  QStringLiteral("Program folder whose Setting/admin.ini receives the connection."),
                                  QStringLiteral("dir"));
    const QCommandLineOption schemaFile(QStringLiteral("schema"), QStringLiteral("Base schema script."),
                                        QStringLiteral("file"));
    parser.addOptions({host, port, socket, user, database, adminPassword, appUser, appHost, home, schemaFile});
    parser.process(app);

    if (parser.isSet(home))
        apphome::set(parser.value(home));

    ConnectionSettings server;
    server.host = parser.value(host);
    server.port = parser.value(port).toInt();
    server.socket = parser.value(socket);
    server.user = parser.value(user);
    server.password = qEnvironmentVariable("PBX_DB_ROOT_PASSWORD");
    server.database.clear();

    Database db(LogFile(GetAppDir() + QStringLiteral("error.log")));
    QString error;
    if (!db.connect(server, &error)) {
        err << "Не удалось подключиться к серверу: " << error << Qt::endl;
        return 2;
    }

    const QString name = parser.value(database);
    try {
        const QString schemaPath = parser.isSet(schemaFile) ? parser.value(schemaFile) : schema::BaseSchemaPath();
        const dbsetup::Result result = dbsetup::CreateCallDatabase(db, name, schemaPath, parser.value(adminPassword));
        if (result.created) {
            out << "Database \"" << name << "\" created." << Qt::endl;
            if (!result.adminPassword.isEmpty())
                out << "Administrator: Admin, password: " << result.adminPassword
                    << "  (shown once; change it after the first login)" << Qt::endl;
        } else {
            out << "Database \"" << name << "\" exists; left as it is." << Qt::endl;
        }

        if (parser.isSet(appUser)) {
            IniFile ini(SettingsFilePath(QStringLiteral("admin.ini")), true);
            ConnectionSettings app = ConnectionSettings::fromIni(ini);
            const bool sameAccount = app.user == parser.value(appUser) && !app.password.isEmpty();
            app.host = server.socket.isEmpty() ? server.host : QStringLiteral("127.0.0.1");
            app.port = server.port;
            app.database = name;
            app.user = parser.value(appUser);
            if (!sameAccount)
                app.password = passwords::Random(20);
            dbsetup::GrantAccount(db, name, app.user, parser.value(appHost), app.password);
            if (!app.toIni(ini)) {
                err << "Не удалось записать " << ini.path() << ": " << ini.lastError() << Qt::endl;
                return 3;
            }
            out << "Connection settings written to " << ini.path() << Qt::endl;
        }
    } catch (const AppError &e) {
        err << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
