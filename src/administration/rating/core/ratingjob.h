#pragma once

// What the long rating jobs (import of new calls, rating run) tell their caller
// and ask it, and the guard that keeps them from running at the same time.

#include "shared/core/apperror.h"

#include <QString>

#include <functional>

class Database;

namespace rating {

enum class NoticeKind { Information, Warning, Error };

// Callbacks a window turns into its status panels, gauge and message boxes, and the
// command line into its progress bar. Every member may be left empty.
struct JobHooks {
    // Text of status panel 2 ("Обновление звонков. Новых записей: 12", ...).
    std::function<void(const QString &text)> status;
    // Elapsed time of the job as "hh:mm:ss" (status panel 3).
    std::function<void(const QString &text)> elapsed;
    // Gauge: done of total rows.
    std::function<void(qint64 done, qint64 total)> progress;
    // Asked between rows; true stops the job after the current row (what was written stays).
    std::function<bool()> cancelled;
    // A message box: caption, text, kind.
    std::function<void(const QString &caption, const QString &text, NoticeKind kind)> notice;
    // Reopens the call list after the job (import step "reopen"); may raise.
    std::function<void()> reopenList;

    void setStatus(const QString &text) const
    {
        if (status)
            status(text);
    }
    void setElapsed(const QString &text) const
    {
        if (elapsed)
            elapsed(text);
    }
    void setProgress(qint64 done, qint64 total) const
    {
        if (progress)
            progress(done, total);
    }
    bool isCancelled() const { return cancelled && cancelled(); }
    void showNotice(const QString &caption, const QString &text, NoticeKind kind) const
    {
        if (notice)
            notice(caption, text, kind);
    }
};

// Raised when a job cannot start because the other one runs on the same
// connection (or another program imports into the same database).
class JobBusyError : public AppError {
public:
    using AppError::AppError;
};

enum class RatingJobKind { Import, Rating };

// Marks a job as running on a connection for its lifetime. The import and the
// rating run share the temporary table tmpMask of their connection, so only one
// of them may run on it at a time: a second one is refused with JobBusyError.
class RatingJobGuard {
public:
    RatingJobGuard(Database &db, RatingJobKind kind);
    ~RatingJobGuard();
    RatingJobGuard(const RatingJobGuard &) = delete;
    RatingJobGuard &operator=(const RatingJobGuard &) = delete;

    // Whether a job runs on db's connection now.
    static bool isBusy(const Database &db);

private:
    QString m_key;
};

} // namespace rating
