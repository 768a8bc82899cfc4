// `pavrund-nox`: the installer's command line without a window.
#include "installer/core/installercommand.h"
#include "shared/core/apphome.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    apphome::set(apphome::resolve(app.arguments()));
    const installer::InstallerOptions options =
        installer::ParseInstallerArguments(apphome::withoutHomeOption(app.arguments()).mid(1));
    if (options.action == installer::InstallerAction::Window && options.error.isEmpty()) {
        err << installer::InstallerUsage();
        return 2;
    }
    auto server = installer::MakeServerControl(options, GetAppDir());
    return installer::RunInstallerCommand(options, *server, out, err);
}
