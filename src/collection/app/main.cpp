// Brenvik, the call collector: opens its window; `--headless` runs the collector
// without one, `--load-file FILE` loads a saved text file; `--home DIR` picks the program folder.
// The modes without a window are those of `brenvik-nox` (nox_main.cpp).
#include "collection/app/collectorcommandline.h"
#include "collection/window/windowapp.h"
#include "shared/core/programlocale.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The window needs a display; the other modes (and a computer without one) run without it.
    if (!collection::CollectorWindowWanted(argc, argv))
        return collection::RunCollectorWithoutWindow(argc, argv);
    QApplication app(argc, argv);
    QString error;
    if (!LoadQtTranslations(&error))
        std::fprintf(stderr, "brenvik: %s\n", qPrintable(error));
    // The desktop entry and the icon of the package (a build has none: Qt's default icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("brenvik"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("brenvik"), QApplication::windowIcon()));
    collection::PrepareCollectorProgram(app);
    return collection::RunWindow(app);
}
