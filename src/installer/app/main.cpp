// `pavrund`: the database server installer. Without arguments (or with "installer",
// as a product installer starts it) it opens its window; with install, uninstall or
// status it works on the command line without a window (see installercommand.h).
#include "installer/core/installercommand.h"
#include "installer/window/tfrm_pavrund.h"
#include "shared/core/apphome.h"

#include <QApplication>
#include <QCoreApplication>
#include <QRadioButton>
#include <QTextStream>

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
    apphome::set(apphome::resolve(app.arguments()));
    const QString programDir = options.privateDir.isEmpty() ? GetAppDir() : options.privateDir;
    installer::Tfrm_Pavrund window(programDir, options.installer ? QStringLiteral("installer") : QString());
    if (!options.privateDir.isEmpty())
        window.rb_private->setChecked(true);
    window.show();
    return app.exec();
}
