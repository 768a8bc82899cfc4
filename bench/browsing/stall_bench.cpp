// How long the main window's event loop stalls while the timer imports new calls into a
// big call table. A probe timer fires every 5 ms; its longest gap less the interval is the
// longest the window could not answer. Measured for the import as the timer runs it now
// (on the job thread) and, beside it on the same data, the same import run on the window's
// thread as the timer ran it before; then the import of nothing new, and the list's open
// with the caption's totals (counted once, then followed) against a count of the table.
// Needs a server: PBX_TEST_DB_HOST/PORT/USER/PASSWORD (bench/browsing/run-stall-bench starts one).
//   stall_bench [calls] [new calls]      (default 1,000,000 and 100)
// Offscreen unless QT_QPA_PLATFORM names a platform (xcb: to watch the window).
#include "administration/admin/core/login.h"
#include "administration/browsing/core/calllist.h"
#include "administration/browsing/window/mainwindow.h"
#include "administration/rating/core/callimport.h"
#include "administration/rating/core/timedimport.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/schema.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"
#include "support/serverenv.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

void out(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// The probe: the longest gap between two of its ticks while it runs.
class StallProbe {
public:
    static constexpr int kIntervalMs = 5;
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kIntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
            ++m_ticks;
        });
    }
    void start()
    {
        m_longest = 0;
        m_ticks = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop()
    {
        m_timer.stop();
        // The time since the last tick counts as well (a stall up to the end).
        m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_last);
    }
    double longestStallMs() const { return std::max<double>(0, m_longest / 1e6 - kIntervalMs); }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_longest = 0;
    int m_ticks = 0;
};

// Runs the event loop until done() holds.
void runUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// `count` raw calls after the newest one, 26 seconds apart, ending about now.
void addRawCalls(Database &db, qint64 count, qint64 first)
{
    db.ExecSql(QStringLiteral("insert into ats_cdr (ats_name, ats_DateTime, curr_DateTime, IntNumb, LineNumb, tarPlan, "
                              "CallNumb, IncomingMark, SpeakTimeSec, secFromATS) "
                              "select \"PBX\", t, t, 100 + seq mod 900, seq mod 16, 1, concat(\"8495\", lpad(seq, 7, "
                              "\"0\")), if(seq mod 10 = 0, \"I\", \"\"), seq mod 600, seq from (select seq, "
                              "date_sub(now(), interval (%1 - seq) * 26 second) t from seq_%2_to_%1) s")
                   .arg(first + count - 1)
                   .arg(first));
}

struct Run {
    double seconds = 0;
    double stallMs = 0;
    int ticks = 0;
};

QString runText(const char *label, const Run &r)
{
    return QStringLiteral("%1: %2 s, longest stall %3 ms (%4 of the job's time), %5 probe ticks")
        .arg(QLatin1String(label))
        .arg(r.seconds, 0, 'f', 2)
        .arg(r.stallMs, 0, 'f', 1)
        .arg(r.seconds > 0 ? r.stallMs / (r.seconds * 1000) : 0, 0, 'f', 3)
        .arg(r.ticks);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 calls = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const qint64 fresh = argc > 2 ? std::atoll(argv[2]) : 100;
    QTemporaryDir home;
    apphome::set(home.path());
    try {
        Database db;
        ConnectToFreshDatabase(db, QStringLiteral("PBX_TEST_DB"), QStringLiteral("bench_stall"));
        db.ExecSql(QStringLiteral("insert into ats_org (NameOrg) values (\"Вторая\")"));
        db.ExecSql(QStringLiteral("insert into ats_people (name, ext, org) select concat(\"Сотрудник \", seq), 100 + "
                                  "seq, 1 + seq mod 2 from seq_1_to_300"));
        QElapsedTimer t;
        t.start();
        // The calls already imported: the raw ones and the working copy the import made of them.
        addRawCalls(db, calls, 1);
        rating::RunImport(db, rating::ImportOptions{});
        out(QStringLiteral("%1 calls imported (raw and working tables) in %2 s")
                .arg(db.SelectInt(QStringLiteral("select count(*) from ats_phone")))
                .arg(t.elapsed() / 1000.0, 0, 'f', 1));
        schema::UpgradeAtStart(db);
        admin::CurrentUserName = QStringLiteral("Admin");
        admin::CurrentUserIsAdmin = true;

        browsing::TfrmMain window(db);
        window.confirmClose = false;
        window.settings.rateAfterImport = false;
        window.resize(1200, 800);
        window.show();
        // The last thirty days: about 100,000 calls.
        window.periodStart = QDateTime::currentDateTime().addDays(-30);
        t.restart();
        window.startUp();
        out(QStringLiteral("window started (caption counted once) in %1 ms").arg(t.elapsed()));
        window.orgSelector()->setCurrentIndex(0); // every organisation
        t.restart();
        window.btnRefreshClick();
        out(QStringLiteral("list of 30 days, every organisation: %1 rows, opened in %2 ms")
                .arg(window.query()->rowCount())
                .arg(t.elapsed()));
        t.restart();
        const qint64 counted = browsing::CallCount(db);
        out(QStringLiteral("a count of the whole table (%1 calls), what every open did before: %2 ms")
                .arg(counted)
                .arg(t.elapsed()));
        for (int i = 0; i < 3; ++i) {
            t.restart();
            window.btnRefreshClick();
            out(QStringLiteral("list opened again (caption's totals followed): %1 ms").arg(t.elapsed()));
        }

        {
            // Where a refresh of the list goes, step by step.
            SqlGridModel &list = *window.query();
            t.restart();
            list.open();
            const qint64 opened = t.elapsed();
            t.restart();
            list.readSums({QStringLiteral("SpeakTimeSec"), QStringLiteral("ring_money")});
            const qint64 sums = t.elapsed();
            t.restart();
            (void)window.grid()->grab();
            const qint64 painted = t.elapsed();
            t.restart();
            window.countUnboundCalls();
            const qint64 unbound = t.elapsed();
            t.restart();
            browsing::CallTotalsCache totals;
            totals.read(db);
            const qint64 firstTotals = t.elapsed();
            t.restart();
            totals.read(db);
            out(QStringLiteral("list refresh: open (keys of every row, first block) %1 ms, footer sums %2 ms, paint %3 "
                               "ms, calls of no employee %4 ms; caption's totals first %5 ms, then %6 ms")
                    .arg(opened)
                    .arg(sums)
                    .arg(painted)
                    .arg(unbound)
                    .arg(firstTotals)
                    .arg(t.elapsed()));
        }

        StallProbe probe;
        qint64 next = calls + 1;
        const auto freshCalls = [&] {
            addRawCalls(db, fresh, next);
            next += fresh;
        };

        // Before: the import on the window's thread, as the timer ran it.
        freshCalls();
        Run before;
        probe.start();
        t.restart();
        QTimer::singleShot(0, [&] {
            rating::RunTimedImport(db, UserRight::Administrator, rating::ImportOptions{}, false, {}, {});
            window.btnRefreshClick();
            before.seconds = t.elapsed() / 1000.0;
        });
        runUntil([&] { return before.seconds > 0; });
        probe.stop();
        before.stallMs = probe.longestStallMs();
        before.ticks = probe.ticks();

        // Now: the timer's import on the job thread, the window going on.
        const auto timed = [&](bool withCalls) {
            if (withCalls)
                freshCalls();
            Run r;
            probe.start();
            t.restart();
            window.importTick();
            runUntil([&] { return !window.jobRunning(); });
            r.seconds = t.elapsed() / 1000.0;
            probe.stop();
            r.stallMs = probe.longestStallMs();
            r.ticks = probe.ticks();
            return r;
        };
        const Run now = timed(true);
        const Run again = timed(true);
        const Run nothing = timed(false);
        out(QStringLiteral("%1 calls in the table, %2 new calls an import:").arg(calls).arg(fresh));
        out(runText("  import on the window's thread (before), with the list's refresh", before));
        out(runText("  timer's import on the job thread (now), with the list's refresh", now));
        out(runText("  the same again", again));
        out(runText("  timer's import of nothing new (now)", nothing));
        out(QStringLiteral("calls in the table now: %1, the caption says: %2")
                .arg(db.SelectInt(QStringLiteral("select count(*) from ats_phone")))
                .arg(window.windowTitle()));
    } catch (const std::exception &e) {
        out(QStringLiteral("failed: ") + ErrorText(e));
        return 1;
    }
    return 0;
}
