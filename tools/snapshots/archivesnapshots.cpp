#include "archivesnapshots.h"

#include "administration/archive/window/arcclientwindow.h"
#include "administration/archive/window/archivewindow.h"
#include "shared/core/apphome.h"
#include "shared/core/inifile.h"
#include "snapshot.h"

#include <QDir>
#include <QLabel>
#include <QTreeWidget>

namespace snapshots {

void RegisterArchiveSnapshots()
{
    RegisterSnapshot(QStringLiteral("TfrmArxiv"), [](SnapshotContext &ctx) -> QWidget * {
        IniFile ini(SettingsFilePath(QStringLiteral("admin.ini")), true);
        ini.writeString(QStringLiteral("ARC"), QStringLiteral("PathToArc"), ctx.home);
        return new archive::TfrmArxiv(ctx.db);
    });
    // The remote archive client as after a connection: the list of the server's
    // archives, a full archive selected, and the log of the exchange.
    RegisterSnapshot(QStringLiteral("TForm_ArcClient"), [](SnapshotContext &) -> QWidget * {
        auto *w = new archive::TForm_ArcClient;
        for (const char *name : {"cdr_1412262330.zip", "cdr_1512260230.zip", "cdr.sql"})
            new QTreeWidgetItem(w->archiveList(), QStringList{QString::fromLatin1(name)});
        w->archiveList()->topLevelItem(1)->setSelected(true);
        w->rowChosen();
        w->addLog(QStringLiteral("Подключение..."));
        w->addLog(QStringLiteral("Подключение выполнено успешно. Сервер архивации готов"));
        w->addLog(QStringLiteral("Найдено архивов: 3"));
        return w;
    });
}

} // namespace snapshots
