// The main window's call list with 1,000,000 calls in ats_phone: opening a month of
// about 100,000 calls (first screen and footer sums), then scrolling through it: far
// jumps to the middle and the end, page-down steps and random jumps, each timed until
// the rows it shows are read and painted.
// Needs a server: PBX_TEST_DB_HOST/PORT/USER/PASSWORD (bench/browsing/run-bench starts one).
//   browsing_bench [rows] [--by-offset] [--without-list-index]
// --by-offset reads the grid by LIMIT offset only (the reading before key windows);
// --without-list-index drops the call list's covering index after the upgrade steps.
#include "administration/admin/core/login.h"
#include "administration/browsing/window/mainwindow.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/dbsetup.h"
#include "shared/core/schema.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"
#include "support/serverenv.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Flushes after each line: stdout is fully buffered when it goes to a file or a pipe, and the long
// steps would show no progress until the end.
void out(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// Times of a series of scroll steps.
struct Steps {
    // Whole milliseconds, one entry per step, in the order the steps were made.
    QList<qint64> ms;
    QString text() const
    {
        // A list that fits without scrolling gives no page-down steps, and last() must not be
        // called on an empty list.
        if (ms.isEmpty())
            return QStringLiteral("-");
        // Sorts a copy, so that text() stays const and ms keeps its order.
        QList<qint64> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        // With an even count the median is the upper of the two middle values: for 100 steps it is
        // sorted[50], the 51st smallest.
        return QStringLiteral("median %1 ms, worst %2 ms").arg(sorted[sorted.size() / 2]).arg(sorted.last());
    }
};

// Moves the grid's scroll bar and paints the grid: the rows shown are read by then.
qint64 scrollTo(DataGrid &grid, int value)
{
    QElapsedTimer t;
    t.start();
    // setValue() clamps to the bar's range, so a caller may pass a value beyond the end. grab()
    // then renders at once, without waiting for the event loop, which puts the painting inside the
    // measured time.
    grid.verticalScrollBar()->setValue(value);
    (void)grid.grab();
    return t.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin;
    // no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // March 2024 starts 60 days into the data, so with fewer than about 199,400 rows (60 * 86,400
    // s / 26 s) the month measured below is empty. The default covers 26,000,000 s, up to late
    // October.
    int rows = 1000000;
    bool byOffset = false, withoutListIndex = false;
    // An argument that is neither option is taken as the row count; of several counts the last one
    // wins.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--by-offset") == 0)
            byOffset = true;
        else if (std::strcmp(argv[i], "--without-list-index") == 0)
            withoutListIndex = true;
        else
            rows = std::atoi(argv[i]);
    }
    // Declared outside the try block, so the directory outlives the database connection and the
    // window and is deleted only after both are gone.
    QTemporaryDir home;
    apphome::set(home.path());
    try {
        Database db;
        const QString name = QStringLiteral("bench_browsing");
        ConnectToFreshDatabase(db, QStringLiteral("PBX_TEST_DB"), name);
        // The people and calls below refer to organisations 1 and 2; one is added here, so the
        // fresh database is expected to hold the other.
        db.ExecSql(QStringLiteral("insert into ats_org (NameOrg) values (\"Вторая\")"));
        // seq_1_to_300 is a virtual table of MariaDB's Sequence engine: it needs no creating, but
        // the server must offer that engine.
        db.ExecSql(
            QStringLiteral("insert into ats_people (name, org) select concat(\"Сотрудник \", seq), 1 + seq mod 2 "
                           "from seq_1_to_300"));
        QElapsedTimer t;
        t.start();
        // 26 seconds apart: about 100,000 calls a month over ten months.
        db.ExecSql(
            QStringLiteral("insert into ats_phone (id_ats_cdr, ats_DateTime, curr_DateTime, IntNumb, LineNumb, "
                           "CallNumb, Direction, SpeakTimeSec, SpeakTimeMin, moneyTarif, ring_money, owner_ext, org) "
                           "select seq, date_add(\"2024-01-01\", interval seq * 26 second), "
                           "date_add(\"2024-01-01\", interval seq * 26 second), 100 + seq mod 900, seq mod 16, "
                           "concat(\"8495\", lpad(seq, 7, \"0\")), \"Москва\", seq mod 600, sec_to_time(seq mod 600), "
                           "0.05, (seq mod 600) * 0.05, 1 + seq mod 300, 1 + seq mod 2 from seq_1_to_") +
            QString::number(rows));
        out(QStringLiteral("filled ats_phone with %1 rows in %2 ms").arg(rows).arg(t.elapsed()));
        t.restart();
        // Runs on the filled table, so its time is that of bringing existing data up to date,
        // apart from the time of the fill.
        schema::UpgradeAtStart(db);
        out(QStringLiteral("start upgrade steps (indexes) in %1 ms").arg(t.elapsed()));
        if (withoutListIndex)
            db.ExecSql(QStringLiteral("alter table ats_phone drop index call_list"));
        out(QStringLiteral("reading %1, %2")
                .arg(byOffset ? QStringLiteral("by offset") : QStringLiteral("by key"),
                     withoutListIndex ? QStringLiteral("without the call list index")
                                      : QStringLiteral("with the call list index")));
        // Sets the user directly instead of going through the login dialog, before the window is
        // built.
        admin::CurrentUserName = QStringLiteral("Admin");
        admin::CurrentUserIsAdmin = true;

        browsing::TfrmMain window(db);
        window.confirmClose = false;
        window.resize(1200, 800);
        window.show();
        // Must come before the loop, where the cases choose an organisation by its position in
        // this list.
        window.fillListOrg();
        // Set before the first refresh, so that each case is read by offset.
        if (byOffset)
            window.query()->setMaxKeyRows(0);
        const struct {
            const char *label;
            // Position in the organisation selector; 0 is the entry for all organisations.
            int org;
            const char *sortField; // a title click on this column after opening
        } cases[] = {{"March 2024, all organisations", 0, nullptr},
                     {"March 2024, one organisation", 1, nullptr},
                     {"March 2024, all organisations, sorted by seconds (descending)", 0, "SpeakTimeSec"}};
        for (const auto &c : cases) {
            window.orgSelector()->setCurrentIndex(c.org);
            window.periodStart = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
            window.periodEnd = QDateTime(QDate(2024, 3, 31), QTime(0, 0));
            // Started after the organisation and the period are set, so that only the refresh and
            // the painting count.
            t.restart();
            window.btnRefreshClick();
            (void)window.grab(); // first screen and footers painted
            qint64 first = t.elapsed();
            QString how = QStringLiteral("open, first screen and footers");
            // The list has to be opened before it can be re-sorted; the opening time is then
            // overwritten and only the re-sort is reported.
            if (c.sortField) {
                t.restart();
                window.grid()->setSortMarks({SortMark{QString::fromLatin1(c.sortField), true}});
                (void)window.grab();
                first = t.elapsed();
                how = QStringLiteral("re-sort, first screen and footers");
            }
            DataGrid &grid = *window.grid();
            QScrollBar *bar = grid.verticalScrollBar();
            // Read after the refresh and the sort, since the range of the bar depends on the rows
            // now in the list.
            const int top = bar->maximum();
            const qint64 middle = scrollTo(grid, top / 2);
            const qint64 end = scrollTo(grid, top);
            Steps pageDown;
            // Untimed: it only brings the bar back from the end, where no page-down step would be
            // possible.
            scrollTo(grid, top / 3);
            // Stops early when the bottom is reached, so a short list may give fewer than 100
            // steps.
            for (int step = 0; step < 100 && bar->value() < top; ++step)
                pageDown.ms << scrollTo(grid, bar->value() + bar->pageStep());
            Steps jumps;
            // The fixed seed repeats the same jumps in each run over a list of the same length,
            // which keeps runs with different options comparable. The bound top + 1 is exclusive,
            // so the last position can be drawn too.
            QRandomGenerator random(20240301);
            for (int step = 0; step < 50; ++step)
                jumps.ms << scrollTo(grid, random.bounded(top + 1));
            // The reading mode is asked of the query itself and not taken from the command line,
            // so the line tells how the rows were really read.
            out(QStringLiteral("%1: %2 rows (%3); %4 %5 ms (seconds sum %6, money sum %7); jump to the middle %8 ms, "
                               "to the end %9 ms; 100 page-down steps from a third: %10; 50 random jumps: %11; "
                               "%12 blocks read")
                    .arg(QString::fromUtf8(c.label))
                    .arg(window.query()->rowCount())
                    .arg(window.query()->readsByKey() ? QStringLiteral("by key") : QStringLiteral("by offset"))
                    .arg(how)
                    .arg(first)
                    .arg(grid.footerText(QStringLiteral("SpeakTimeSec")), grid.footerText(QStringLiteral("ring_money")))
                    .arg(middle)
                    .arg(end)
                    .arg(pageDown.text(), jumps.text())
                    .arg(window.query()->blockReads()));
            // The next case has to open in the default order; after the last, sorted case this
            // also puts the full read below into that order.
            grid.setSortMarks({});
        }
        // Reads the list the last case left open, March for all organisations, and not the whole
        // table.
        if (!byOffset) {
            // every row in order, as an export reads them
            t.restart();
            // The sum can be compared with the seconds footer printed for the same list.
            qint64 seconds = 0;
            for (int row = 0; row < window.query()->rowCount(); ++row)
                seconds += window.query()->value(row, QStringLiteral("SpeakTimeSec")).toLongLong();
            out(QStringLiteral("all %1 rows read in order (as an export reads them) in %2 ms, seconds %3")
                    .arg(window.query()->rowCount())
                    .arg(t.elapsed())
                    .arg(seconds));
        }
        // Closed before the database is dropped, so that the window does not ask for rows that no
        // longer exist.
        window.close();
        dbsetup::DropDatabase(db, name);
    } catch (const std::exception &e) {
        out(QStringLiteral("failed: ") + ErrorText(e));
        return 1;
    }
    return 0;
}
