#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

// "dd.mm.yyyy hh:mm:ss" of the given moment (24-hour clock).
QString DateTimeText(const QDateTime &moment);
// The same for the current moment; most log lines start with it.
QString DateTimeText();

// How large a log may grow: a line that would take it past maxBytes first renames it to
// "name.log.1" (the older copies move on to ".2", ".3"...; the one past keep is removed)
// and begins the log anew. maxBytes 0 or less: the log is never cut.
struct LogLimits {
    static constexpr qint64 kDefaultMaxKB = 5120;
    static constexpr int kDefaultKeep = 3;
    qint64 maxBytes = kDefaultMaxKB * 1024;
    int keep = kDefaultKeep;
};

// The limits set in the settings file at iniPath: `[Log]` `MaxSizeKB` and `Keep`; the
// defaults for what is missing, not a number or out of range.
LogLimits ReadLogLimits(const QString &iniPath);
// The limits of logs in folder: those of folder's "Setting/General.ini" (every program's logs
// live in its program folder, so one file sets them for all the programs of the folder),
// read the first time a log of the folder is written; or the ones given to SetLogLimits.
LogLimits LogLimitsOf(const QString &folder);
// Limits for every log of the process instead of the settings files (none: the files again).
void SetLogLimits(const std::optional<LogLimits> &limits);

// Appends text and CR LF to the log file at path (code page 1251), creating the
// file when missing, readable by its owner and group only (0640: logs hold dialled numbers
// and statements), whatever the umask. The log is cut by its limits first (LogLimitsOf).
// Raises AppError when the file cannot be opened or written.
bool AppendLogLine(const QString &path, const QString &text);
// Several lines with one open, on the same terms.
bool AppendLogLines(const QString &path, const QStringList &lines);

// A log file the routines write to: `error.log` of the administration program,
// `smdr.log` of the collector. Handed to the code that logs, never looked up.
class LogFile {
public:
    LogFile() = default;
    explicit LogFile(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }
    bool isSet() const { return !m_path.isEmpty(); }

    // Appends text as it is; an empty path writes nothing.
    void line(const QString &text) const;
    // Appends the date-time text followed by text.
    void dated(const QString &text) const;

    // The same for the paths that report a failure and must go on (error
    // handlers, destructors, the collector's line loop): a log that cannot be
    // written is passed over. Return whether the line was written (true for an
    // empty path, which writes nothing by design).
    bool tryLine(const QString &text) const noexcept;
    bool tryDated(const QString &text) const noexcept;

private:
    QString m_path;
};

// Dated entries that may come in floods (garbage on a link, a stream of bad requests)
// are written once per kind and window: the first entry of a kind is written, those of the
// same kind within the window after it are only counted, and the count goes to the log as
// one entry ("Повторов за N с: M — " and the last text) with the first entry of the kind
// after the window, or at flush. The owner calls flush now and then (its timer) and at the end.
// A log that cannot be written is passed over, as with tryDated. Safe to share between threads.
class LogRepeats {
public:
    explicit LogRepeats(LogFile log, qint64 windowMs = 60000) : m_log(std::move(log)), m_windowMs(windowMs) {}
    ~LogRepeats() { flush(true); }
    LogRepeats(const LogRepeats &) = delete;
    LogRepeats &operator=(const LogRepeats &) = delete;

    const LogFile &log() const { return m_log; }
    // Writes DateTimeText(now) + text, or counts it; true when it was written.
    bool dated(const QString &kind, const QString &text, const QDateTime &now = QDateTime::currentDateTime());
    // Writes the counts whose window has passed by now (all of them with all).
    void flush(bool all = false, const QDateTime &now = QDateTime::currentDateTime());

private:
    struct Run {
        QDateTime first;    // the entry that was written
        QDateTime last;     // the last one counted
        QString text;       // its text
        qint64 counted = 0; // entries counted since first
    };
    void writeCount(const Run &run);

    LogFile m_log;
    qint64 m_windowMs;
    std::mutex m_mutex;
    QHash<QString, Run> m_runs;
};
