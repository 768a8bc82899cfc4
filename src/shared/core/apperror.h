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
// and its kind; most errors come from the database, so that is the default.
class AppError : public std::exception {
public:
    explicit AppError(QString text, ErrorKind kind = ErrorKind::Database)
        : m_text(std::move(text)), m_utf8(m_text.toStdString()), m_kind(kind)
    {
    }
    const QString &text() const noexcept { return m_text; }
    ErrorKind kind() const noexcept { return m_kind; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_text;
    std::string m_utf8;
    ErrorKind m_kind;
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
