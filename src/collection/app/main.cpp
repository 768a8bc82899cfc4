// Brenvik, the call collector: opens its window; `--headless` runs the collector
// without one, `--load-file FILE` loads a saved text file; `--home DIR` picks the program folder.
#include "apphome.h"
#include "headless.h"
#include "programlocale.h"
#include "windowapp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The window needs a display; the other modes (and a computer without one) run without it.
bool wantsWindow(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!std::strcmp(a, "--headless") || !std::strncmp(a, "--load-file", 11) || !std::strcmp(a, "-h") ||
            !std::strcmp(a, "--help") || !std::strcmp(a, "--help-all") || !std::strcmp(a, "-v") || !std::strcmp(a, "--version"))
            return false;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("brenvik: no display; running headless (as with --headless)\n", stderr);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool window = wantsWindow(argc, argv);
    std::unique_ptr<QCoreApplication> application =
        window ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("Brenvik"));
    ApplyProgramLocale();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Сбор звонков АТС."));
    parser.addHelpOption();
    const QCommandLineOption headless(QStringLiteral("headless"), QStringLiteral("Run the collector without a window."));
    const QCommandLineOption loadFile(QStringLiteral("load-file"), QStringLiteral("Load a text file of saved PBX lines."),
                                      QStringLiteral("file"));
    const QCommandLineOption home(QStringLiteral("home"), QStringLiteral("Program folder (logs, Setting/admin.ini)."),
                                  QStringLiteral("dir"));
    parser.addOptions({headless, loadFile, home});
    parser.process(app);

    apphome::set(apphome::resolve(app.arguments()));

    if (parser.isSet(loadFile))
        return RunLoadFile(parser.value(loadFile));
    if (window)
        return RunWindow(static_cast<QApplication &>(app));
    return RunHeadless();
}
