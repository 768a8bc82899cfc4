#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace platform {

// The user's runtime folder ($XDG_RUNTIME_DIR; a private folder under /tmp when unset).
QString RuntimeFolder();

// For a program without a display that draws (PDF reports): Qt's "offscreen" platform
// unless another one is asked for, and $XDG_RUNTIME_DIR named when unset (cron and
// systemd timers set none), so that Qt warns of nothing. Before the QGuiApplication.
void PrepareOffscreenGui();

// One running copy per user: a lock file in the runtime folder. The lock of a copy
// that crashed (its process is gone, or the file was left empty or unreadable) does
// not block the next start.
class SingleInstanceLock {
public:
    // The lock file is folder/name.lock (the runtime folder when folder is empty).
    explicit SingleInstanceLock(const QString &name, const QString &folder = QString());
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // True when this process now holds the lock; false when a running copy holds it
    // (or the file cannot be made, see error()).
    bool tryLock();
    void unlock();
    bool isLocked() const;
    const QString &path() const { return m_path; }
    // Why the last tryLock failed.
    const QString &error() const { return m_error; }
    // The process that holds the lock (after a failed tryLock); 0 when unknown.
    qint64 ownerPid() const;

private:
    QString m_path;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace platform
