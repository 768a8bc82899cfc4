/*
 * Appends time-stamped lines to log files, opening and closing the file for each line. In LogFile
 * both plain and dated text pass through line to AppendLogLine, whose AppError reaches the caller
 * unless one of the try methods turns it into false.
 */
#include "shared/core/applog.h"

#include "shared/core/apperror.h"
#include "shared/core/cp1251.h"

#include <QFile>

QString DateTimeText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString DateTimeText()
{
    return DateTimeText(QDateTime::currentDateTime());
}

bool AppendLogLine(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw AppError(QStringLiteral("Не удалось открыть файл журнала \"%1\": %2").arg(path, file.errorString()),
                       ErrorKind::FileIo);
    QByteArray bytes = cp1251::encode(text);
    bytes.append("\r\n", 2);
    const bool written = file.write(bytes) == bytes.size();
    // Taken before close, which resets the file's error text.
    const QString error = file.errorString();
    file.close();
    if (!written)
        throw AppError(QStringLiteral("Не удалось записать в файл журнала \"%1\": %2").arg(path, error),
                       ErrorKind::FileIo);
    return true;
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
