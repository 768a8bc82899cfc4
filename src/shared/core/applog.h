#pragma once

#include <QDateTime>
#include <QString>

// "dd.mm.yyyy hh:mm:ss" of the given moment (24-hour clock).
QString DateTimeText(const QDateTime &moment);
// The same for the current moment; most log lines start with it.
QString DateTimeText();

// Appends text and CR LF to the log file at path (code page 1251), creating the
// file when missing. Raises AppError when the file cannot be opened or written.
bool AppendLogLine(const QString &path, const QString &text);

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
