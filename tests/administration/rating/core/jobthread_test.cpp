// The job thread: a job beside the starter's events, on a connection of its own, its
// reports on the starter's thread in order, its end, failures and cancelling.
#include "administration/rating/core/jobthread.h"
#include "shared/core/apperror.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace rating {

namespace {

// Runs this thread's events until done() holds (false after 20 s).
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Waits on the job's thread until the job is asked to stop (false after 20 s).
bool waitForCancel(const JobHooks &hooks)
{
    QElapsedTimer clock;
    clock.start();
    while (!hooks.isCancelled()) {
        if (clock.elapsed() > 20000)
            return false;
        QThread::msleep(1);
    }
    return true;
}

} // namespace

class JobThreadSuite : public DatabaseSuite {
protected:
    static ConnectionSettings settings()
    {
        ConnectionSettings s = db().connectedSettings();
        s.database = db().databaseName();
        return s;
    }
};

TEST_F(JobThreadSuite, RunsBesideTheStartersEventsAndReportsThereInOrder)
{
    const Qt::HANDLE starter = QThread::currentThreadId();
    bool everyReportOnTheStarter = true;
    QStringList told;
    JobHooks hooks;
    const auto note = [&](const QString &line) {
        everyReportOnTheStarter &= QThread::currentThreadId() == starter;
        told << line;
    };
    hooks.status = [&](const QString &text) { note("status " + text); };
    hooks.elapsed = [&](const QString &text) { note("elapsed " + text); };
    hooks.progress = [&](qint64 done, qint64 total) { note(QString("progress %1/%2").arg(done).arg(total)); };
    hooks.notice = [&](const QString &caption, const QString &text, NoticeKind kind) {
        note("notice " + caption + ": " + text + (kind == NoticeKind::Error ? " (error)" : ""));
    };
    hooks.reopenList = [&] { note("reopened"); };

    JobThread jobs;
    int finished = 0;
    QObject::connect(&jobs, &JobThread::finished, [&] { ++finished; });
    QSemaphore started, proceed;
    Qt::HANDLE jobThread = nullptr;
    qint64 jobConnection = 0;
    QString jobDatabase;
    const bool ran = jobs.start(
        settings(), db().log(), hooks,
        [&](Database &jobDb, const JobHooks &h) {
            jobThread = QThread::currentThreadId();
            jobConnection = jobDb.SelectInt("select connection_id()");
            jobDatabase = jobDb.SelectText("select database()");
            h.setStatus("one");
            started.release();
            if (!proceed.tryAcquire(1, 20000))
                return;
            for (int i = 1; i <= 100; ++i)
                h.setProgress(i, 100);
            h.showNotice("caption", "text", NoticeKind::Error);
            h.setElapsed("00:00:01");
            h.setProgress(5, 6);
            h.setStatus("two");
        },
        [&](std::exception_ptr error) { note(error ? "done with an error" : "done"); });
    ASSERT_TRUE(ran);
    ASSERT_TRUE(started.tryAcquire(1, 20000));
    EXPECT_TRUE(jobs.isRunning());
    // One job at a time.
    bool second = false;
    EXPECT_FALSE(jobs.start(settings(), db().log(), hooks, [&](Database &, const JobHooks &) { second = true; }));

    // While the job waits, this thread goes on with its events and gets the job's first report.
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_TRUE(waitFor([&] { return fired && told.contains("status one"); }));
    EXPECT_TRUE(jobs.isRunning());

    // finish() waits without events: the reports wait for it, the hundred progress steps as the last one.
    proceed.release();
    jobs.finish();
    EXPECT_FALSE(jobs.isRunning());
    EXPECT_EQ(told, QStringList({"status one", "progress 100/100", "notice caption: text (error)", "elapsed 00:00:01",
                                 "progress 5/6", "status two", "done"}));
    EXPECT_TRUE(everyReportOnTheStarter);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(second);
    EXPECT_NE(jobThread, starter);
    EXPECT_NE(jobConnection, db().SelectInt("select connection_id()"));
    EXPECT_EQ(jobDatabase, db().databaseName());

    // Free again: the next job starts, and its end comes through the event loop as well.
    told.clear();
    ASSERT_TRUE(jobs.start(
        settings(), db().log(), hooks, [](Database &, const JobHooks &h) { h.setStatus("again"); },
        [&](std::exception_ptr) { note("done"); }));
    EXPECT_TRUE(waitFor([&] { return !jobs.isRunning(); }));
    EXPECT_EQ(told, QStringList({"status again", "done"}));
    EXPECT_EQ(finished, 2);
}

TEST_F(JobThreadSuite, FailuresReachTheStarterAsTheJobRaisedThem)
{
    ConnectionSettings nowhere = settings();
    nowhere.host = "127.0.0.1";
    nowhere.port = 1; // nothing listens there
    nowhere.socket.clear();
    nowhere.connectTimeoutSec = 2;
    const struct {
        const char *name;
        ConnectionSettings connection;
        JobThread::Job job;
        QString startsWith;
    } cases[] = {
        {"the job raises", settings(), [](Database &, const JobHooks &) { throw AppError("Ошибка № 5000 сбой"); },
         "Ошибка № 5000 сбой"},
        {"a statement fails", settings(), [](Database &db, const JobHooks &) { db.ExecSql("select * from nothing"); },
         "Ошибка № 129 "},
        {"no connection", nowhere, [](Database &, const JobHooks &) {}, "Ошибка № 129 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        JobThread jobs;
        QString error;
        bool ended = false;
        ASSERT_TRUE(jobs.start(c.connection, db().log(), {}, c.job, [&](std::exception_ptr e) {
            ended = true;
            try {
                if (e)
                    std::rethrow_exception(e);
            } catch (const std::exception &failure) {
                error = ErrorText(failure);
            }
        }));
        jobs.finish();
        EXPECT_TRUE(ended);
        EXPECT_TRUE(error.startsWith(c.startsWith)) << error.toStdString();
    }
}

// A job asked to stop sees it where it asks; a job thread that ends while its job runs
// asks it to stop and waits for it, and tells nobody of the end (its starter is going).
TEST_F(JobThreadSuite, CancelReachesTheJobAndAnEndingThreadWaitsForIt)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "cancelled");
        auto jobs = std::make_unique<JobThread>();
        QSemaphore started;
        std::atomic<bool> sawCancel{false}, left{false};
        bool ended = false;
        ASSERT_TRUE(jobs->start(
            settings(), db().log(), {},
            [&](Database &, const JobHooks &h) {
                started.release();
                sawCancel = waitForCancel(h);
                left = true;
            },
            [&](std::exception_ptr) { ended = true; }));
        ASSERT_TRUE(started.tryAcquire(1, 20000));
        EXPECT_FALSE(left);
        if (destroy) {
            jobs.reset();
        } else {
            jobs->cancel();
            jobs->finish();
        }
        EXPECT_TRUE(sawCancel);
        EXPECT_TRUE(left);
        EXPECT_EQ(ended, !destroy);
        // Nothing of the ended thread is left to deliver.
        QCoreApplication::processEvents();
    }
}

} // namespace rating
