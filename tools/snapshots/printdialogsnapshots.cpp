#include "printdialogsnapshots.h"

#include "administration/browsing/window/printpeople.h"
#include "administration/browsing/window/selectedsotr.h"
#include "snapshot.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

namespace snapshots {

namespace {

// The dialogs print nowhere in a picture.
void noPrint(const QString &, const QString &, const reports::ReportVariables &) {}

} // namespace

void RegisterPrintDialogSnapshots()
{
    RegisterSnapshot(QStringLiteral("TfrmPrintPeople"), [](SnapshotContext &ctx) -> QWidget * {
        auto *w = new browsing::TfrmPrintPeople(ctx.db, QString::fromLatin1(browsing::AllOrgKey), QString(), noPrint);
        // The employee list and one chosen line, as a user sets them.
        w->chbAllSotr->setChecked(false);
        w->chbAllLines->setChecked(false);
        if (w->chbLb->count() > 0)
            w->chbLb->item(0)->setCheckState(Qt::Checked);
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmPrintLines"), [](SnapshotContext &ctx) -> QWidget * {
        return new browsing::TfrmPrintLines(ctx.db, QString::fromLatin1(browsing::AllOrgKey), QString(), noPrint);
    });
    RegisterSnapshot(QStringLiteral("TfrmSelectedSotr"), [](SnapshotContext &ctx) -> QWidget * {
        auto *w = new browsing::TfrmSelectedSotr(ctx.db, noPrint);
        w->setCurrentCall(QStringLiteral("Кузнецов Андрей Сергеевич"), 1, QString());
        const char *prefixes[] = {"810", "2", "8029", "8044"};
        for (int i = 0; i < 4; ++i)
            w->edits[i]->setText(QString::fromLatin1(prefixes[i]));
        return w;
    });
}

} // namespace snapshots
