#include "archivesnapshots.h"

#include "administration/archive/archivewindow.h"
#include "shared/core/apphome.h"
#include "shared/core/inifile.h"
#include "snapshot.h"

#include <QDir>

namespace snapshots {

void RegisterArchiveSnapshots()
{
    RegisterSnapshot(QStringLiteral("TfrmArxiv"), [](SnapshotContext &ctx) -> QWidget * {
        IniFile ini(SettingsFilePath(QStringLiteral("admin.ini")), true);
        ini.writeString(QStringLiteral("ARC"), QStringLiteral("PathToArc"), ctx.home);
        return new archive::TfrmArxiv(ctx.db);
    });
}

} // namespace snapshots
