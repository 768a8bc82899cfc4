#pragma once

#include <QString>
#include <exception>
#include <string>

// The error every routine of the system raises. It carries the user-facing
// text (usually "Ошибка № N " followed by the cause) exactly as it is shown or logged.
class AppError : public std::exception {
public:
    explicit AppError(QString text) : m_text(std::move(text)), m_utf8(m_text.toStdString()) {}
    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_text;
    std::string m_utf8;
};

// Text of any exception caught in a handler, for logs and message boxes.
inline QString ErrorText(const std::exception &e)
{
    if (auto *app = dynamic_cast<const AppError *>(&e))
        return app->text();
    return QString::fromUtf8(e.what());
}
