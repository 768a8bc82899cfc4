#pragma once

#include <QString>

#include <exception>
#include <string>

// What went wrong, for the program's handler of unhandled errors: it picks the log
// line and the message box by it.
enum class ErrorKind {
    Database,   // a statement, a connection or the data it returned
    Conversion, // a text that is not the number, date or time it should be
    FileIo,     // a file that cannot be read or written
    Other,      // anything else
};

// The error every routine of the system raises. It carries the user-facing
// text (usually "Ошибка № N " followed by the cause) exactly as it is shown or logged,
// and its kind; most errors come from the database, so that is the default. A statement
// the server refused also carries the server's error number, so that a caller can tell
// a passing refusal from a lasting one.
class AppError : public std::exception {
public:
    explicit AppError(QString text, ErrorKind kind = ErrorKind::Database, QString serverCode = {})
        : m_text(std::move(text)), m_utf8(m_text.toStdString()), m_kind(kind), m_serverCode(std::move(serverCode))
    {
    }
    const QString &text() const noexcept { return m_text; }
    ErrorKind kind() const noexcept { return m_kind; }
    // The error number the database driver reported ("1205"); empty for any other error.
    const QString &serverCode() const noexcept { return m_serverCode; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_text;
    std::string m_utf8;
    ErrorKind m_kind;
    QString m_serverCode;
};

// Text of any exception caught in a handler, for logs and message boxes.
inline QString ErrorText(const std::exception &e)
{
    if (auto *app = dynamic_cast<const AppError *>(&e))
        return app->text();
    return QString::fromUtf8(e.what());
}

// The kind of any exception: an AppError's own; the standard library's conversion
// errors (std::invalid_argument, std::out_of_range, std::range_error,
// std::overflow_error, std::underflow_error) are Conversion, its stream and file
// system errors FileIo, everything else Other. An error raised again with a number in
// front keeps the kind of the one it wraps.
ErrorKind ErrorKindOf(const std::exception &e);
