#include "shared/core/sysutils.h"

#include "platform/core/sysinfo.h"
#include "shared/core/apphome.h"
#include "shared/core/applog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>

namespace {

// Each thread its own: a job on its thread times itself while the window times a refresh.
thread_local QElapsedTimer g_stopwatch;

QString executablePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

QString GetUserNameText()
{
    const QString name = platform::LoginName();
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

QString GetComputerNameText()
{
    return platform::HostName();
}

QString GetWindowsVersionText()
{
    const QString pretty = QSysInfo::prettyProductName();
    return pretty.isEmpty() ? QStringLiteral("Unknown") : pretty;
}

bool GetDiskSpace(const QString &path, qint64 &freeBytes, qint64 &totalBytes)
{
    QStorageInfo info(path);
    if (!QFileInfo::exists(path) || !info.isValid() || !info.isReady()) {
        freeBytes = -1;
        totalBytes = -1;
        return false;
    }
    freeBytes = info.bytesAvailable();
    totalBytes = info.bytesTotal();
    return true;
}

QString MemoryInfoText()
{
    const platform::MemoryInfo m = platform::ReadMemoryInfo();
    auto mb = [](quint64 bytes) { return double(bytes >> 10) / 1024.0; };
    const QStringList lines = {
        QStringLiteral("Busy memory: ") + QString::asprintf("            %d %%", m.loadPercent),
        QStringLiteral("All of the memory: ") + QString::asprintf("      %0.0f mb.", mb(m.totalBytes)),
        QStringLiteral("Free memory: ") + QString::asprintf("            %0.3f mb.", mb(m.availableBytes)),
        QStringLiteral("Just the swap file: ") + QString::asprintf("     %0.0f mb.", mb(m.swapTotalBytes)),
        QStringLiteral("Available memory paging: ") + QString::asprintf("%0.0f mb.", mb(m.swapFreeBytes)),
    };
    return lines.join(QStringLiteral("\r\n")).trimmed();
}

int CpuSpeedMHz()
{
    return platform::CpuMHz();
}

QString GetOwnVersion()
{
    return QStringLiteral(PBX_VERSION_TEXT);
}

QDateTime GetExeFileDate()
{
    return QFileInfo(executablePath()).lastModified();
}

qint64 GetFileSize64(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return info.size();
    QDir dir = info.dir();
    const QFileInfoList matches = dir.entryInfoList({info.fileName()}, QDir::Files, QDir::Name);
    return matches.isEmpty() ? 0 : matches.first().size();
}

void StartStopwatch()
{
    g_stopwatch.start();
}

QString StopwatchText()
{
    const qint64 ms = g_stopwatch.isValid() ? g_stopwatch.elapsed() : 0;
    return QTime(0, 0).addMSecs(int(ms % (24LL * 3600 * 1000))).toString(QStringLiteral("hh:mm:ss"));
}

void FindFiles(const QString &folder, const QString &mask, QStringList &list, bool fullPath, bool recurse,
               const LogFile *log)
{
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QDir dir(base);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(mask),
                                     QRegularExpression::CaseInsensitiveOption);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            if (recurse)
                FindFiles(base + entry.fileName(), mask, list, fullPath, recurse, log);
            continue;
        }
        if (!pattern.match(entry.fileName()).hasMatch())
            continue;
        const QString name = fullPath ? base + entry.fileName() : entry.fileName();
        if (name.size() > 254) {
            if (log)
                log->dated(QStringLiteral(", Файл не принят. Длинна файла > 255 символов: \"") + name.left(100) +
                           QLatin1Char('"'));
            continue;
        }
        if (fullPath && !QFileInfo::exists(name)) {
            if (log)
                log->dated(QStringLiteral(", Файл не найден: \"") + base + entry.fileName() +
                           QStringLiteral("\". (Возможно не правильное имя файла?!)"));
            continue;
        }
        list << name;
    }
}

void LightDelay(int milliseconds, const LogFile *log)
{
    try {
        QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            if (QCoreApplication::instance()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                QThread::msleep(std::min<qint64>(10, std::max<qint64>(0, deadline.remainingTime())));
            } else {
                QThread::msleep(std::min<qint64>(50, std::max<qint64>(0, deadline.remainingTime())));
            }
        }
    } catch (const std::exception &e) {
        if (log)
            log->dated(QStringLiteral(", Ошибка 337--912 (LightDelay) ") + QString::fromUtf8(e.what()));
    }
}

bool RunAndWait(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    while (process.state() != QProcess::NotRunning) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        process.waitForFinished(50);
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return true;
}
