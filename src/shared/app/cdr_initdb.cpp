// Prepares a server for the programs: creates the call database with the base
// schema and the first administrator, an account for the programs, and the
// connection settings in Setting/admin.ini of the program folder.
//
// No password is an argument (any local user reads those): the first administrator's comes
// on standard input (--admin-password-stdin), in an owner-only file (--admin-password-file)
// or in PBX_ADMIN_PASSWORD; the server account's in PBX_DB_ROOT_PASSWORD.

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
    const QCommandLineOption adminPasswordStdin(
        QStringLiteral("admin-password-stdin"),
        QStringLiteral("Read the first administrator's password from the first line of standard input "
                       "(else PBX_ADMIN_PASSWORD, else a random one, printed once)."));
    const QCommandLineOption adminPasswordFile(
        QStringLiteral("admin-password-file"),
        QStringLiteral(
            "Read the first administrator's password from the first line of a file only its owner may read."),
        QStringLiteral("file"));
    // Kept only to refuse it with the options to use instead.
    QCommandLineOption adminPassword(QStringLiteral("admin-password"), QStringLiteral("Refused."),
                                     QStringLiteral("password"));
    adminPassword.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption appUser(QStringLiteral("app-user"),
                                     QStringLiteral("Server account the programs connect as (made when given)."),
                                     QStringLiteral("name"));
    const QCommandLineOption collectorUser(
        QStringLiteral("collector-user"),
        QStringLiteral("Server account of the collector, with only the rights storing calls needs "
                       "(made with the programs' account; \"\" for none)."),
        QStringLiteral("name"), dbsetup::CollectorUser());
    const QCommandLineOption appHost(QStringLiteral("app-host"), QStringLiteral("Host part of that account."),
                                     QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption home(QStringLiteral("home"),
                                  QStringLiteral("Program folder whose Setting/admin.ini receives the connection."),
                                  QStringLiteral("dir"));
    const QCommandLineOption schemaFile(QStringLiteral("schema"), QStringLiteral("Base schema script."),
                                        QStringLiteral("file"));
    parser.addOptions({host, port, socket, user, database, adminPasswordStdin, adminPasswordFile, adminPassword,
                       appUser, collectorUser, appHost, home, schemaFile});
    parser.process(app);

    const QString passwordVariable = QStringLiteral("PBX_ADMIN_PASSWORD");
    if (parser.isSet(adminPassword)) {
        err << passwords::CommandLinePasswordRefused(QStringLiteral("--admin-password"),
                                                     QStringLiteral("--admin-password-stdin"),
                                                     QStringLiteral("--admin-password-file"), passwordVariable)
            << Qt::endl;
        return 4;
    }
    if (parser.isSet(adminPasswordStdin) && parser.isSet(adminPasswordFile)) {
        err << "the administrator's password is given twice" << Qt::endl;
        return 4;
    }
    passwords::SecretSource source;
    if (parser.isSet(adminPasswordStdin))
        source = {passwords::SecretSource::StandardInput, QString()};
    else if (parser.isSet(adminPasswordFile))
        source = {passwords::SecretSource::File, parser.value(adminPasswordFile)};
    else if (qEnvironmentVariableIsSet("PBX_ADMIN_PASSWORD"))
        source = {passwords::SecretSource::Environment, passwordVariable};
    QString firstPassword;
    QString sourceError;
    if (!passwords::ReadSecret(source, &firstPassword, &sourceError)) {
        err << sourceError << Qt::endl;
        return 4;
    }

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
        const dbsetup::Result result = dbsetup::CreateCallDatabase(db, name, schemaPath, firstPassword);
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
            // The collector's account beside it, in [COLLECTOR]; its password is kept when the
            // file already has that account.
            const QString collector = parser.value(collectorUser).trimmed();
            bool collectorWritten = true;
            if (!collector.isEmpty()) {
                const QString section = CollectorAccountSection();
                QString collectorPassword = ini.readString(section, QStringLiteral("password"));
                if (ini.readString(section, QStringLiteral("user")) != collector || collectorPassword.isEmpty())
                    collectorPassword = passwords::Random(20);
                dbsetup::GrantCollectorAccount(db, name, collector, parser.value(appHost), collectorPassword);
                collectorWritten = ini.writeValues(
                    section, {{QStringLiteral("user"), collector}, {QStringLiteral("password"), collectorPassword}});
            }
            if (!collectorWritten || !app.toIni(ini)) {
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
