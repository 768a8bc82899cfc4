#pragma once

// A long job (the import of new calls, a rating run) on a thread of its own, so that the
// thread that starts it, a window's, goes on with its events while the job works.

#include "administration/rating/core/ratingjob.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"

#include <QObject>

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

class QThread;

namespace rating {

// Runs one job at a time. The job gets a connection of its own, made on the job's thread
// from the starter's connection settings, with the starter's log: a connection serves the
// thread that made it only. What the job tells its hooks reaches the starter's hooks on
// the starter's thread, in the order told, as queued calls: the job never waits for them
// (consecutive progress reports wait as the latest one only). Whether the job is to stop
// is asked on the job's thread and answered by cancel(). The starter's reopenList is not
// called: the starter reopens what it shows when it is told the job ended.
class JobThread : public QObject {
    Q_OBJECT
public:
    // The job, on its thread, with its connection and the hooks that forward to the starter's.
    using Job = std::function<void(Database &db, const JobHooks &hooks)>;
    // The end, on the starter's thread: what the job raised, or null.
    using Done = std::function<void(std::exception_ptr error)>;

    explicit JobThread(QObject *parent = nullptr);
    // A running job is asked to stop and waited for; what it still had to tell is dropped.
    ~JobThread() override;
    JobThread(const JobThread &) = delete;
    JobThread &operator=(const JobThread &) = delete;

    // Starts job unless one runs (false then). hooks and done are called on this
    // object's thread; done last, after every report of the job.
    bool start(const ConnectionSettings &settings, const LogFile &log, const JobHooks &hooks, Job job, Done done = {});
    // From start until done has been called.
    bool isRunning() const { return m_running; }
    // The job's cancelled hook answers true from now on (until the next start).
    void cancel() { m_cancel = true; }
    // Waits (without events) until the running job's thread ended, then tells the starter
    // what is still to be told, done included. Nothing when no job runs.
    void finish();

signals:
    // After done (the job ended).
    void finished();

private:
    struct Report {
        enum Kind { Status, Elapsed, Progress, Notice, End };
        Report() = default;
        explicit Report(Kind k, QString t = {}, QString c = {}) : kind(k), text(std::move(t)), caption(std::move(c)) {}
        Kind kind = End;
        QString text, caption;
        qint64 done = 0, total = 0;
        NoticeKind notice = NoticeKind::Information;
        std::exception_ptr error;
    };
    // From the job's thread.
    void post(Report report);
    // On this object's thread: the waiting reports one at a time (a report may open a
    // modal box whose event loop delivers the next ones).
    void deliver();
    void dispatch(Report &report);

    JobHooks m_hooks;
    Done m_done;
    QThread *m_thread = nullptr;
    bool m_running = false;
    std::atomic<bool> m_cancel{false};
    std::mutex m_mutex;
    std::deque<Report> m_reports;
    bool m_scheduled = false;
};

} // namespace rating
