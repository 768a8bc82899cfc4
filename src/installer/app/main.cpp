// `pavrund`: the database server installer. Without arguments (or with "installer",
// as a product installer starts it) it opens its window; with install, uninstall or
// status it works on the command line without a window (see installercommand.h).
#include "installer/core/installercommand.h"
#include "installer/window/tfrm_pavrund.h"
#include "shared/core/apphome.h"
#include "shared/core/programlocale.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QProxyStyle>
#include <QRadioButton>
#include <QTextStream>

#include <cstdio>

namespace {

// Hints come up a tenth of a second after the mouse stops.
class HintStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 100;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const installer::InstallerOptions options =
        installer::ParseInstallerArguments(apphome::withoutHomeOption(arguments));

    if (options.action != installer::InstallerAction::Window || !options.error.isEmpty()) {
        QCoreApplication app(argc, argv);
        apphome::set(apphome::resolve(app.arguments()));
        QTextStream out(stdout);
        QTextStream err(stderr);
        auto server = installer::MakeServerControl(options, GetAppDir());
        return installer::RunInstallerCommand(options, *server, out, err);
    }

    QApplication app(argc, argv);
    QString translationError;
    if (!LoadQtTranslations(&translationError))
        std::fprintf(stderr, "pavrund: %s\n", qPrintable(translationError));
    // The desktop entry and the icon of the package (a build has none: Qt's default icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("pavrund"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("pavrund"), QApplication::windowIcon()));
    app.setStyle(new HintStyle);
    apphome::set(apphome::resolve(app.arguments()));
    const QString programDir = options.privateDir.isEmpty() ? GetAppDir() : options.privateDir;
    installer::Tfrm_Pavrund window(programDir, options.installer ? QStringLiteral("installer") : QString());
    if (!options.privateDir.isEmpty())
        window.rb_private->setChecked(true);
    window.show();
    return app.exec();
}
