#include "collectionsnapshots.h"

#include "collection/core/collectorengine.h"
#include "collection/window/mainform.h"
#include "collection/window/templatewizard.h"
#include "collection/window/tfrmeditshablon.h"
#include "collection/window/tfrmlineconv.h"
#include "shared/core/database.h"
#include "shared/window/datagrid.h"
#include "snapshot.h"

#include <QLineEdit>

namespace snapshots {

namespace {

// The collector's engine on its own connection, living as long as the window.
struct EngineHolder : QObject {
    explicit EngineHolder(const ConnectionSettings &settings, const QString &folder) : engine(db, folder)
    {
        db.connect(settings);
    }
    Database db;
    collection::CollectorEngine engine;
};

} // namespace

void RegisterCollectionSnapshots()
{
    RegisterSnapshot(QStringLiteral("TMainForm"), [](SnapshotContext &ctx) -> QWidget * {
        auto *holder = new EngineHolder(ctx.db.settings(), ctx.home);
        auto *form = new collection::TMainForm(holder->engine);
        holder->setParent(form);
        form->readSettings();
        form->lines()->refresh();
        form->templates()->refresh();
        form->templates()->selectRow(0);
        form->addMemo(QStringLiteral("Data Base \"cdr\" Подключение выполнено."));
        form->addMemo(QStringLiteral("Ком порт открыт"));
        form->tabs()->setCurrentIndex(2);
        return form;
    });
    RegisterSnapshot(QStringLiteral("TfrmEditShablon"), [](SnapshotContext &) -> QWidget * {
        auto *d = new collection::TfrmEditShablon;
        collection::templateediting::TemplateEntry e;
        e.ats_name = QStringLiteral("Panasonic KX-TDA200");
        e.ats_Date = QStringLiteral("1,8");
        e.ats_Time = QStringLiteral("10,7");
        e.IntNumb = QStringLiteral("18,5");
        e.LineNumb = QStringLiteral("24,2");
        e.CallNumb = QStringLiteral("27,25");
        e.IncomingMark = e.accountCode = e.ats_money = e.disa_sec = e.clip = QStringLiteral("0,0");
        e.SpeakTime = QStringLiteral("58,8");
        e.trimSec = QStringLiteral("5");
        e.current = true;
        d->setEntry(e);
        // The wizard beside the boxes, on a line of this PBX.
        d->wizard()->lineBox()->setText(
            QStringLiteral("12/14/26 09:00   138   03 8 5579535443                   00:27'24"));
        return d;
    });
    RegisterSnapshot(QStringLiteral("TfrmLineConv"), [](SnapshotContext &ctx) -> QWidget * {
        auto *d = new collection::TfrmLineConv(ctx.db, collection::LineConvVariant::Brenvik);
        d->setEntry({QStringLiteral("01"), QStringLiteral("2560596"), QStringLiteral("Основная"), QStringLiteral("1")});
        return d;
    });
}

} // namespace snapshots
