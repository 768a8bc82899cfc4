// Brenvik, the call collector. Without a window for now: `--headless` runs the
// collector, `--load-file FILE` loads a saved text file; `--home DIR` picks the program folder.
#include "apphome.h"
#include "headless.h"
#include "programlocale.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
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
    if (!parser.isSet(headless))
        std::fputs("brenvik: the window is not available yet; running headless (as with --headless)\n", stderr);
    return RunHeadless();
}
