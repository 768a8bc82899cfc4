#include "platform/core/singleinstance.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace platform {

QString RuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).absolutePath();
    const QString folder = QDir::tempPath() + QStringLiteral("/runtime-%1").arg(::getuid());
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

void PrepareOffscreenGui()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(RuntimeFolder()));
}

SingleInstanceLock::SingleInstanceLock(const QString &name, const QString &folder)
    : m_path(QDir(folder.isEmpty() ? RuntimeFolder() : folder).absoluteFilePath(name + QStringLiteral(".lock"))),
      m_lock(std::make_unique<QLockFile>(m_path))
{
    // The lock lives as long as the program: it is never taken over for its age, only
    // when its owner is gone.
    m_lock->setStaleLockTime(0);
}

SingleInstanceLock::~SingleInstanceLock() = default;

bool SingleInstanceLock::tryLock()
{
    m_error.clear();
    if (m_lock->isLocked())
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (m_lock->tryLock(0))
        return true;
    if (m_lock->error() == QLockFile::LockFailedError) {
        // QLockFile removes the lock of a process that is gone. A file without a readable
        // owner (a crash while it was written) is removed once it is a few seconds old.
        qint64 pid = 0;
        QString host, app;
        const QFileInfo info(m_path);
        if (!m_lock->getLockInfo(&pid, &host, &app) && info.exists() &&
            info.lastModified().secsTo(QDateTime::currentDateTime()) > 5) {
            m_lock->removeStaleLockFile();
            if (m_lock->tryLock(0))
                return true;
        }
        m_error = QStringLiteral("locked by process %1").arg(ownerPid());
    } else {
        m_error = QStringLiteral("cannot create %1").arg(m_path);
    }
    return false;
}

void SingleInstanceLock::unlock()
{
    m_lock->unlock();
}

bool SingleInstanceLock::isLocked() const
{
    return m_lock->isLocked();
}

qint64 SingleInstanceLock::ownerPid() const
{
    qint64 pid = 0;
    QString host, app;
    return m_lock->getLockInfo(&pid, &host, &app) ? pid : 0;
}

} // namespace platform
