#include "administration/rating/core/jobthread.h"

#include "shared/core/apperror.h"

#include <QThread>

namespace rating {

JobThread::JobThread(QObject *parent) : QObject(parent) {}

JobThread::~JobThread()
{
    m_cancel = true;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool JobThread::start(const ConnectionSettings &settings, const LogFile &log, const JobHooks &hooks, Job job, Done done)
{
    if (m_running)
        return false;
    m_cancel = false;
    m_hooks = hooks;
    m_done = std::move(done);
    m_running = true;
    m_thread = QThread::create([this, settings, log, job = std::move(job)] {
        JobHooks forward;
        forward.status = [this](const QString &text) { post(Report(Report::Status, text)); };
        forward.elapsed = [this](const QString &text) { post(Report(Report::Elapsed, text)); };
        forward.progress = [this](qint64 done, qint64 total) {
            Report report(Report::Progress);
            report.done = done;
            report.total = total;
            post(std::move(report));
        };
        forward.notice = [this](const QString &caption, const QString &text, NoticeKind kind) {
            Report report(Report::Notice, text, caption);
            report.notice = kind;
            post(std::move(report));
        };
        forward.cancelled = [this] { return m_cancel.load(); };
        Report end(Report::End);
        try {
            // Made, used and closed on this thread.
            Database db(log);
            QString error;
            if (!db.connect(settings, &error))
                throw AppError(QStringLiteral("Ошибка № 129 ") + error);
            job(db, forward);
        } catch (...) {
            end.error = std::current_exception();
        }
        post(std::move(end));
    });
    m_thread->setObjectName(QStringLiteral("job"));
    m_thread->start();
    return true;
}

void JobThread::post(Report report)
{
    bool schedule = false;
    {
        std::lock_guard lock(m_mutex);
        if (report.kind == Report::Progress && !m_reports.empty() && m_reports.back().kind == Report::Progress)
            m_reports.back() = std::move(report);
        else
            m_reports.push_back(std::move(report));
        schedule = !m_scheduled;
        m_scheduled = true;
    }
    if (schedule)
        QMetaObject::invokeMethod(
            this, [this] { deliver(); }, Qt::QueuedConnection);
}

void JobThread::deliver()
{
    for (;;) {
        Report report;
        {
            std::lock_guard lock(m_mutex);
            // A report told while the one below is handled (in a box's event loop) is
            // delivered from there.
            m_scheduled = false;
            if (m_reports.empty())
                return;
            report = std::move(m_reports.front());
            m_reports.pop_front();
        }
        dispatch(report);
    }
}

void JobThread::dispatch(Report &report)
{
    // A copy: a box's event loop may deliver the job's end, which lets the hooks go.
    const JobHooks hooks = m_hooks;
    switch (report.kind) {
    case Report::Status:
        hooks.setStatus(report.text);
        break;
    case Report::Elapsed:
        hooks.setElapsed(report.text);
        break;
    case Report::Progress:
        hooks.setProgress(report.done, report.total);
        break;
    case Report::Notice:
        hooks.showNotice(report.caption, report.text, report.notice);
        break;
    case Report::End: {
        if (m_thread) {
            m_thread->wait(); // the job posted its end as its last step
            delete m_thread;
            m_thread = nullptr;
        }
        m_running = false;
        const Done done = std::move(m_done);
        m_done = {};
        m_hooks = {};
        if (done)
            done(report.error);
        emit finished();
        break;
    }
    }
}

void JobThread::finish()
{
    if (!m_running)
        return;
    if (m_thread)
        m_thread->wait();
    deliver();
}

} // namespace rating
