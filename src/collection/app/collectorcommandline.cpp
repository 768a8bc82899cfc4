#include "collection/app/collectorcommandline.h"

#include "collection/app/headless.h"
#include "shared/core/apphome.h"
#include "shared/core/programlocale.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace collection {

bool CollectorWindowWanted(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!std::strcmp(a, "--headless") || !std::strncmp(a, "--load-file", 11) || !std::strcmp(a, "-h") ||
            !std::strcmp(a, "--help") || !std::strcmp(a, "--help-all") || !std::strcmp(a, "-v") ||
            !std::strcmp(a, "--version"))
            return false;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("brenvik: no display; running headless (as with --headless)\n", stderr);
        return false;
    }
    return true;
}

std::optional<QString> PrepareCollectorProgram(QCoreApplication &app)
{
    QCoreApplication::setApplicationName(QStringLiteral("Brenvik"));
    ApplyProgramLocale();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Сбор звонков АТС."));
    parser.addHelpOption();
    const QCommandLineOption headless(QStringLiteral("headless"),
                                      QStringLiteral("Run the collector without a window."));
    const QCommandLineOption loadFile(QStringLiteral("load-file"),
                                      QStringLiteral("Load a text file of saved PBX lines."), QStringLiteral("file"));
    const QCommandLineOption home(QStringLiteral("home"), QStringLiteral("Program folder (logs, Setting/admin.ini)."),
                                  QStringLiteral("dir"));
    parser.addOptions({headless, loadFile, home});
    parser.process(app);

    apphome::set(apphome::resolve(app.arguments()));
    if (parser.isSet(loadFile))
        return parser.value(loadFile);
    return std::nullopt;
}

int RunCollectorWithoutWindow(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (const std::optional<QString> file = PrepareCollectorProgram(app))
        return RunLoadFile(*file);
    return RunHeadless();
}

} // namespace collection
