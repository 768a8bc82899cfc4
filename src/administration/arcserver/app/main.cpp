// talvora-arcserver: the archive server on the database computer. It answers the
// archive client of Talvora (TCP port 49998): archives, lists, measures, deletes and
// restores archives, makes SQL dumps and controls the database service.
//   talvora-arcserver [--config FILE] [--home DIR]
//   talvora-arcserver --init-secret [--config FILE] [--home DIR]
// Settings: arcserver.ini in the program folder unless --config names another file.
// The server's key: arcserver.key beside the settings (KeyFile), owner only; made at the
// first start when missing; --init-secret writes a new one (replacing the old) and ends.
// Every command but the test needs the login with that key (arcauth.h).
// Log: arcserver.log in the program folder, and standard error. SIGTERM stops it, and
// so does the stop command of a logged-in client (exit status 0: systemd does not
// start it again; "systemctl start talvora-arcserver" does).
#include "administration/arcserver/core/arcserver.h"
#include "administration/arcserver/core/arcserverkey.h"
#include "platform/core/termsignals.h"
#include "shared/core/apphome.h"
#include "shared/core/programlocale.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <sys/stat.h>

int main(int argc, char *argv[])
{
    // Archives, dumps and the files beside them hold the whole database: owner only.
    ::umask(077);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talvora-arcserver"));
    ApplyProgramLocale();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Сервер архивации базы данных звонков."));
    parser.addHelpOption();
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("Settings file (default: arcserver.ini in the program folder)."),
                                    QStringLiteral("file"));
    const QCommandLineOption home(QStringLiteral("home"), QStringLiteral("Program folder (arcserver.log)."),
                                  QStringLiteral("dir"));
    const QCommandLineOption initSecret(
        QStringLiteral("init-secret"),
        QStringLiteral("Write a new server key to the key file (owner only), replacing an old one, and exit."));
    parser.addOptions({config, home, initSecret});
    parser.process(app);
    apphome::set(apphome::resolve(app.arguments()));

    const QString configPath = parser.isSet(config) ? QDir::current().absoluteFilePath(parser.value(config))
                                                    : GetAppDir() + QStringLiteral("arcserver.ini");
    if (parser.isSet(initSecret)) {
        // Standard error only: run by root at the installation, it must leave no log
        // file of root's that the service could not write to afterwards.
        const archive::ServerLog console(LogFile(), true);
        QStringList problems;
        const archive::ArcServerSettings settings = archive::ReadArcServerSettings(configPath, &problems);
        for (const QString &p : problems)
            console.write(p);
        const archive::ServerKey made = archive::WriteNewServerKey(settings.keyFile);
        if (!made.error.isEmpty()) {
            console.write(made.error);
            return 2;
        }
        // The key itself is read from the file by its owner, never printed.
        console.write(QStringLiteral("Создан новый ключ сервера архивации: файл ") + settings.keyFile +
                      QStringLiteral(" (только для владельца). Введите его в окне \"Управление базой данных\" "
                                     "программы Talvora (меню \"Сервис\", \"Ключ сервера архивации\"); прежний "
                                     "ключ больше не действует."));
        return 0;
    }

    const archive::ServerLog log(LogFile(GetAppDir() + QStringLiteral("arcserver.log")), true);
    log.write(QStringLiteral("Запуск сервера архивации; настройки: ") + configPath);
    QStringList problems;
    archive::ArcServerSettings settings = archive::ReadArcServerSettings(configPath, &problems);
    for (const QString &p : problems)
        log.write(p);

    const archive::ServerKey key = archive::LoadServerKey(settings.keyFile);
    if (!key.error.isEmpty()) {
        log.write(QStringLiteral("Сервер архивации не запущен: ") + key.error);
        return 2;
    }
    if (key.created)
        log.write(QStringLiteral("Создан ключ сервера архивации: файл ") + settings.keyFile +
                  QStringLiteral(" (только для владельца). Введите его в окне \"Управление базой данных\" "
                                 "программы Talvora (меню \"Сервис\", \"Ключ сервера архивации\")."));
    settings.key = key.key;

    archive::ArcServer server(settings, log);
    if (!server.start())
        return 2;
    const auto quit = [&server] {
        server.stop();
        QCoreApplication::quit();
    };
    platform::WatchTerminationSignals(&app, quit);
    QObject::connect(&server, &archive::ArcServer::quitRequested, &app, quit, Qt::QueuedConnection);
    const int status = QCoreApplication::exec();
    server.stop();
    return status;
}
