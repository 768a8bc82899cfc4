#include "installersnapshots.h"

#include "installer/window/tfrm_pavrund.h"
#include "snapshot.h"

#include <QDir>
#include <QRadioButton>
#include <QToolButton>

namespace snapshots {

void RegisterInstallerSnapshots()
{
    // A private server in a program folder where nothing is installed yet, with the
    // option text shown.
    RegisterSnapshot(QStringLiteral("Tfrm_Pavrund"), [](SnapshotContext &ctx) -> QWidget * {
        const QString folder = ctx.home + QStringLiteral("pbx/");
        QDir().mkpath(folder);
        auto *w = new installer::Tfrm_Pavrund(
            folder, QString(), [folder](bool) { return std::make_unique<installer::PrivateServer>(folder); });
        w->rb_private->setChecked(true);
        w->btn_config->setChecked(true);
        return w;
    });
}

} // namespace snapshots
