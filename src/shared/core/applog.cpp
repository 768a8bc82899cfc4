#include "shared/core/applog.h"

#include "shared/core/apperror.h"
#include "shared/core/cp1251.h"
#include "shared/core/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString DateTimeText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString DateTimeText()
{
    return DateTimeText(QDateTime::currentDateTime());
}

namespace {

// 0640: a log is read by its owner and the owner's group (the administrators' group), not by all.
constexpr QFileDevice::Permissions kLogMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;

struct LimitsCache {
    std::mutex mutex;
    std::optional<LogLimits> forced;
    QHash<QString, LogLimits> byFolder;
};

LimitsCache &limitsCache()
{
    static LimitsCache cache;
    return cache;
}

// name.log -> name.log.1 -> ... -> name.log.keep; the one past keep goes.
void rotate(const QString &path, int keep)
{
    const auto numbered = [&path](int n) { return path + QLatin1Char('.') + QString::number(n); };
    if (keep <= 0) {
        QFile::remove(path);
        return;
    }
    QFile::remove(numbered(keep));
    for (int n = keep - 1; n >= 1; --n)
        if (QFile::exists(numbered(n)))
            QFile::rename(numbered(n), numbered(n + 1));
    QFile::rename(path, numbered(1));
}

bool appendBytes(const QString &path, const QByteArray &bytes)
{
    const LogLimits limits = LogLimitsOf(QFileInfo(path).absolutePath());
    QFile file(path);
    const auto open = [&file] { return file.open(QIODevice::WriteOnly | QIODevice::Append, kLogMode); };
    bool opened = open();
    if (opened && limits.maxBytes > 0 && file.size() > 0 && file.size() + bytes.size() > limits.maxBytes) {
        file.close();
        rotate(path, limits.keep);
        opened = open();
    }
    if (!opened)
        throw AppError(QStringLiteral("Не удалось открыть файл журнала \"%1\": %2").arg(path, file.errorString()),
                       ErrorKind::FileIo);
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const QString error = file.errorString();
    file.close();
    if (!written)
        throw AppError(QStringLiteral("Не удалось записать в файл журнала \"%1\": %2").arg(path, error),
                       ErrorKind::FileIo);
    return true;
}

} // namespace

LogLimits ReadLogLimits(const QString &iniPath)
{
    LogLimits limits;
    if (!QFileInfo::exists(iniPath))
        return limits;
    const IniFile ini(iniPath);
    const QString section = QStringLiteral("Log");
    const int kb = ini.readInteger(section, QStringLiteral("MaxSizeKB"), int(LogLimits::kDefaultMaxKB));
    const int keep = ini.readInteger(section, QStringLiteral("Keep"), LogLimits::kDefaultKeep);
    limits.maxBytes = kb >= 0 ? qint64(kb) * 1024 : LogLimits::kDefaultMaxKB * 1024;
    limits.keep = keep >= 0 && keep <= 100 ? keep : LogLimits::kDefaultKeep;
    return limits;
}

LogLimits LogLimitsOf(const QString &folder)
{
    LimitsCache &cache = limitsCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.forced)
        return *cache.forced;
    const QString key = QDir::cleanPath(folder);
    const auto it = cache.byFolder.constFind(key);
    if (it != cache.byFolder.constEnd())
        return *it;
    const LogLimits limits = ReadLogLimits(key + QStringLiteral("/Setting/General.ini"));
    cache.byFolder.insert(key, limits);
    return limits;
}

void SetLogLimits(const std::optional<LogLimits> &limits)
{
    LimitsCache &cache = limitsCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    cache.forced = limits;
    cache.byFolder.clear();
}

bool AppendLogLine(const QString &path, const QString &text)
{
    QByteArray bytes = cp1251::encode(text);
    bytes.append("\r\n", 2);
    return appendBytes(path, bytes);
}

bool AppendLogLines(const QString &path, const QStringList &lines)
{
    if (lines.isEmpty())
        return true;
    QByteArray bytes;
    for (const QString &l : lines) {
        bytes += cp1251::encode(l);
        bytes += "\r\n";
    }
    return appendBytes(path, bytes);
}

void LogFile::line(const QString &text) const
{
    if (isSet())
        AppendLogLine(m_path, text);
}

void LogFile::dated(const QString &text) const
{
    // No separator is put after the time, so Database starts its texts with a comma.
    line(DateTimeText() + text);
}

bool LogFile::tryLine(const QString &text) const noexcept
{
    try {
        line(text);
        return true;
    } catch (...) {
        // Catches everything, since an exception leaving a noexcept method would end the program.
        return false;
    }
}

bool LogFile::tryDated(const QString &text) const noexcept
{
    try {
        dated(text);
        return true;
    } catch (...) {
        return false;
    }
}

bool LogRepeats::dated(const QString &kind, const QString &text, const QDateTime &now)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_runs.find(kind);
    if (it != m_runs.end() && it->first.msecsTo(now) < m_windowMs) {
        ++it->counted;
        it->last = now;
        it->text = text;
        return false;
    }
    if (it != m_runs.end() && it->counted > 0)
        writeCount(*it);
    m_runs.insert(kind, Run{now, now, text, 0});
    m_log.tryLine(DateTimeText(now) + text);
    return true;
}

void LogRepeats::flush(bool all, const QDateTime &now)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        if (all || it->first.msecsTo(now) >= m_windowMs) {
            if (it->counted > 0)
                writeCount(*it);
            it = m_runs.erase(it);
        } else {
            ++it;
        }
    }
}

void LogRepeats::writeCount(const Run &run)
{
    const qint64 seconds = std::max<qint64>(1, (run.first.msecsTo(run.last) + 999) / 1000);
    QString text = run.text;
    if (text.startsWith(QLatin1String(", ")))
        text = text.mid(2);
    m_log.tryLine(DateTimeText(run.last) + QStringLiteral(", Повторов за %1 с: %2 — ").arg(seconds).arg(run.counted) +
                  text);
}
