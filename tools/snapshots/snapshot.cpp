#include "snapshot.h"

#include "shared/core/database.h"
#include "shared/core/helptopics.h"
#include "shared/core/schema.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/aboutbox.h"
#include "shared/window/connection.h"
#include "shared/window/datagrid.h"
#include "shared/window/helpwindow.h"
#include "shared/window/setcolumns.h"
#include "shared/window/tfrmdialog.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace snapshots {

QList<SnapshotEntry> &SnapshotRegistry()
{
    static QList<SnapshotEntry> entries;
    return entries;
}

void RegisterSnapshot(const QString &name, std::function<QWidget *(SnapshotContext &)> create)
{
    SnapshotRegistry() << SnapshotEntry{name, std::move(create), {}};
}

void RegisterModalSnapshot(const QString &name, std::function<void(SnapshotContext &)> open)
{
    SnapshotRegistry() << SnapshotEntry{name, {}, std::move(open)};
}

void InsertSnapshotSampleData(Database &db)
{
    schema::RunSqlScript(db, QStringLiteral(PBX_SOURCE_DIR "/tools/snapshots/sample-data.sql"));
}

namespace {

const char *kCallsSql = "select ats_DateTime, IntNumb, LineNumb, CallNumb, Direction, SpeakTimeSec, moneyTarif from "
                        "ats_phone order by ats_DateTime";

// A window of the base with a grid over the sample calls, as the reference windows look.
class TfrmGridSample : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmGridSample(Database &db)
    {
        setWindowTitle(QStringLiteral("Звонки"));
        setLayoutFile(QString()); // the snapshot's own Setting/General.ini
        auto *l = new QVBoxLayout(body());
        l->setContentsMargins(0, 0, 0, 0);
        grid = new DataGrid(body());
        grid->setObjectName(QStringLiteral("grMain"));
        l->addWidget(grid);
        grid->setAutoSort(false);
        grid->openQuery(db, QString::fromLatin1(kCallsSql), QStringLiteral("qrMain"));
        auto column = [](const char *field, const QString &caption, int width, bool right = false) {
            GridColumn c;
            c.fieldName = QString::fromLatin1(field);
            c.caption = caption;
            c.width = width;
            if (right)
                c.alignment = Qt::AlignRight | Qt::AlignVCenter;
            return c;
        };
        grid->setColumns(
            {column("ats_DateTime", QStringLiteral("Дата и время"), 130),
             column("IntNumb", QStringLiteral("Внутр."), 55), column("LineNumb", QStringLiteral("Линия"), 50),
             column("CallNumb", QStringLiteral("Номер"), 100), column("Direction", QStringLiteral("Направление"), 120),
             column("SpeakTimeSec", QStringLiteral("Сек."), 50, true),
             column("moneyTarif", QStringLiteral("Сумма"), 60, true)});
        grid->setSortMarks(
            {SortMark{QStringLiteral("ats_DateTime"), false}, SortMark{QStringLiteral("CallNumb"), true}});
        grid->setFooterVisible(true);
        grid->setFooterText(QStringLiteral("ats_DateTime"), QStringLiteral("Итого:"));
        grid->setFooterSum(QStringLiteral("SpeakTimeSec"));
        grid->setFooterSum(QStringLiteral("moneyTarif"));
        grid->setCurrentIndex(grid->model()->index(2, 3));
        grid->selectionModel()->select(grid->model()->index(4, 1), QItemSelectionModel::Select);
        resize(640, 320);
        finishSetUp();
    }
    DataGrid *grid;
};

} // namespace

void RegisterSharedSnapshots()
{
    // The help window over the tree's manual, at the page of the cost formula.
    RegisterSnapshot(QStringLiteral("THelpWindow"), [](SnapshotContext &) -> QWidget * {
        auto *help = new THelpWindow(QStringLiteral(PBX_SOURCE_DIR "/docs/manual"));
        help->showTopic(helptopics::TopicTariffs);
        return help;
    });
    RegisterSnapshot(QStringLiteral("TfrmDialog"),
                     [](SnapshotContext &c) -> QWidget * { return new TfrmGridSample(c.db); });
    RegisterSnapshot(QStringLiteral("TfrmSetColumns"), [](SnapshotContext &c) -> QWidget * {
        auto *owner = new TfrmGridSample(c.db);
        auto *dlg = new TfrmSetColumns(owner);
        dlg->fillFrom(*owner->grid);
        dlg->lvColumns->setCurrentRow(1);
        return dlg;
    });
    RegisterSnapshot(QStringLiteral("TfrmSetColumnsBrenvik"), [](SnapshotContext &c) -> QWidget * {
        auto *owner = new TfrmGridSample(c.db);
        auto *dlg = new TfrmSetColumnsBrenvik(owner);
        dlg->fillFrom(*owner->grid);
        return dlg;
    });
    RegisterSnapshot(QStringLiteral("TfrmChangeConnection"), [](SnapshotContext &c) -> QWidget * {
        auto *dlg = new TfrmChangeConnection(ConnectionVariant::Talvora, &c.db, ConnectionSettingsPath());
        dlg->lbBases->addItems({QStringLiteral("cdr"), QStringLiteral("cdr0703151230")});
        dlg->lbBases->setCurrentRow(1);
        dlg->pnlCtrl->setText(ArchiveDateText(QStringLiteral("cdr0703151230")));
        return dlg;
    });
    RegisterSnapshot(QStringLiteral("TfrmChangeConnectionBrenvik"), [](SnapshotContext &c) -> QWidget * {
        return new TfrmChangeConnection(ConnectionVariant::Brenvik, &c.db, ConnectionSettingsPath());
    });
    RegisterSnapshot(QStringLiteral("TfrmAbout"),
                     [](SnapshotContext &) -> QWidget * { return new TfrmAbout(AboutVariant::Talvora); });
    RegisterSnapshot(QStringLiteral("TfrmAboutBrenvik"),
                     [](SnapshotContext &) -> QWidget * { return new TfrmAbout(AboutVariant::Brenvik); });
    RegisterSnapshot(QStringLiteral("Tfrm_about"), [](SnapshotContext &) -> QWidget * { return new Tfrm_about; });
    RegisterModalSnapshot(QStringLiteral("TimedMessageDlg"), [](SnapshotContext &) {
        TimedMessageDlg(
            QStringLiteral("Удаление настроек формы"),
            QStringLiteral("При удалении настроек форма будет закрыта. Убедитесь что данные сохранены.\r\nПродолжить?"),
            mtWarning, mbYes | mbNo, true, 0);
    });
}

} // namespace snapshots

#include "snapshot.moc"
