// talvora-arcserver: the archive server on the database computer. It answers the
// archive client of Talvora (TCP port 49998): archives, lists, measures, deletes and
// restores archives, makes SQL dumps and controls the database service.
//   talvora-arcserver [--config FILE] [--home DIR]
// Settings: arcserver.ini in the program folder unless --config names another file.
// Log: arcserver.log in the program folder, and standard error. SIGTERM stops it.
#include "administration/arcserver/core/arcserver.h"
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
    parser.addOptions({config, home});
    parser.process(app);
    apphome::set(apphome::resolve(app.arguments()));

    const archive::ServerLog log(LogFile(GetAppDir() + QStringLiteral("arcserver.log")), true);
    const QString configPath = parser.isSet(config) ? QDir::current().absoluteFilePath(parser.value(config))
                                                    : GetAppDir() + QStringLiteral("arcserver.ini");
    log.write(QStringLiteral("Запуск сервера архивации; настройки: ") + configPath);
    QStringList problems;
    const archive::ArcServerSettings settings = archive::ReadArcServerSettings(configPath, &problems);
    for (const QString &p : problems)
        log.write(p);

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
