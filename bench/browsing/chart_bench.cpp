// The chart window over 1,000,000 calls spread over a year: filling its year and month
// lists, then the chart of one month (31 bars; November again once the window has
// painted) and of the whole year (12 bars), each
// timed until the chart is painted.
// Needs a server: PBX_TEST_DB_HOST/PORT/USER/PASSWORD (bench/browsing/run-chart-bench
// starts one).
//   chart_bench [rows]
#include "administration/browsing/window/chartwindow.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/schema.h"
#include "support/serverenv.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

void out(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the QApplication constructor, which chooses the platform plugin; the charts
    // are then painted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir home;
    apphome::set(home.path());
    try {
        Database db;
        ConnectToFreshDatabase(db, QStringLiteral("PBX_TEST_DB"), QStringLiteral("bench_chart"));
        // The fill spreads seq over the 31,536,000 seconds of 365 days. With 1,000,000 rows the
        // last seq, 999,999, gives second 31,535,968, which is 23:59:28 on 31 December, so no call
        // falls into 2027. The sequence includes both ends, hence rows - 1 to get exactly that
        // many rows.
        QElapsedTimer t;
        t.start();
        // Evenly over 2026, every tenth call incoming.
        db.ExecSql(QStringLiteral("insert into ats_phone (ats_DateTime, IntNumb, CallNumb, IncomingMark, "
                                  "SpeakTimeSec, ring_money, org) select date_add(\"2026-01-01\", interval "
                                  "floor(seq * 31536000 / %1) second), 100 + seq mod 400, concat(\"8017\", lpad(seq, "
                                  "7, \"0\")), if(seq mod 10 = 0, \"I\", \"\"), 30 + seq mod 600, (seq mod 500) / 10, "
                                  "1 from seq_0_to_%2")
                       .arg(rows)
                       .arg(rows - 1));
        out(QStringLiteral("filled ats_phone with %1 rows in %2 ms").arg(rows).arg(t.elapsed()));
        schema::UpgradeAtStart(db);
        // Refreshes the optimizer's statistics after the bulk insert, so that the query plans are
        // chosen for the real table size.
        db.ExecSql(QStringLiteral("analyze table ats_phone"));

        browsing::TfrmChartGroup window(db, QStringLiteral("100"), QString());
        t.restart();
        // load() fills the lists used below; without data there is nothing to select, so the run
        // ends here with an error.
        if (!window.load())
            throw AppError(QStringLiteral("the chart window found nothing to chart"));
        out(QStringLiteral("year and month lists: %1 ms").arg(t.elapsed()));
        window.resize(1000, 700);
        window.show();
        // findData() looks the year up by its stored value, so the code does not depend on the
        // order of the list.
        window.years()->setCurrentIndex(window.years()->findData(2026));
        for (const char *month : {"11", "2", "11"}) {
            // Selected before the clock restarts, so whatever the selection itself triggers is not
            // counted as chart time.
            window.months()->setCurrentIndex(window.months()->findData(QString::fromLatin1(month).toInt()));
            t.restart();
            // grab() below forces the painting at once; without it the time would cover only the
            // preparation of the chart.
            window.showMonthChart();
            (void)window.grab();
            out(QStringLiteral("month chart of 2026, month %1 (%2 bars): %3 ms")
                    .arg(QString::fromLatin1(month))
                    .arg(window.barValues().size())
                    .arg(t.elapsed()));
        }
        // The year chart has its own year selector, separate from the one used for the month
        // charts.
        window.years2()->setCurrentIndex(window.years2()->findData(2026));
        t.restart();
        window.showYearChart();
        (void)window.grab();
        out(QStringLiteral("year chart of 2026 (%1 bars): %2 ms").arg(window.barValues().size()).arg(t.elapsed()));
    } catch (const AppError &e) {
        out(QStringLiteral("failed: ") + e.text());
        return 1;
    }
    return 0;
}
