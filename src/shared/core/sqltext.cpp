#include "shared/core/sqltext.h"

#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/textutils.h"

#include <cmath>

QString SqlEscape(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (QChar ch : value) {
        switch (ch.unicode()) {
        case 0:
            out += QLatin1String("\\0");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case 0x1A:
            out += QLatin1String("\\Z");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\'':
            out += QLatin1String("\\'");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

QString SqlQuote(const QString &value)
{
    return QLatin1Char('"') + SqlEscape(value) + QLatin1Char('"');
}

QString SqlLikeLiteral(const QString &value)
{
    QString pattern = value;
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    pattern.replace(QLatin1Char('%'), QLatin1String("\\%"));
    pattern.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return SqlEscape(pattern);
}

QString LineNumberCondition(const QString &column, const QString &line)
{
    const QString t = line.trimmed();
    QString sql = QStringLiteral("(") + column + QStringLiteral("=") + SqlQuote(t);
    if (IsDigits(t) && t.size() <= 18)
        sql += QStringLiteral(" or (") + column + QStringLiteral(" regexp \"^[0-9]{1,18}$\" and cast(") + column +
               QStringLiteral(" as unsigned)=") + QString::number(t.toULongLong()) + QStringLiteral(")");
    return sql + QStringLiteral(")");
}

QString LineNumberOrder(const QString &column, bool descending)
{
    const QString number = column + QStringLiteral(" regexp \"^[0-9]{1,18}$\"");
    const QString way = descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    return QStringLiteral("not ") + number + way + QStringLiteral(", if(") + number + QStringLiteral(", cast(") +
           column + QStringLiteral(" as unsigned), 0)") + way + QStringLiteral(", ") + column + way;
}

QString SqlIdentifier(const QString &name)
{
    QString out = name;
    out.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + out + QLatin1Char('`');
}

namespace {

[[noreturn]] void dateFailure(const QString &message, const LogFile *log)
{
    if (log)
        log->dated(QStringLiteral(", Ошибка преобразования даты. ") + message);
    throw AppError(QStringLiteral("Ошибка преобразования даты. ") + message, ErrorKind::Conversion);
}

} // namespace

QString SqlDate(const QDate &value, const LogFile *log)
{
    if (!value.isValid())
        dateFailure(QStringLiteral("Неверная дата"), log);
    return QLatin1Char('"') + value.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('"');
}

QString SqlDate(const QDateTime &value, const LogFile *log)
{
    return SqlDate(value.date(), log);
}

QString SqlDateTime(const QDateTime &value, const LogFile *log)
{
    if (!value.isValid())
        dateFailure(QStringLiteral("Неверная дата"), log);
    return value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString SqlNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    if (value == 0.0)
        return QStringLiteral("0");
    const double magnitude = std::fabs(value);
    if (magnitude < 0.00001 || magnitude >= 1e15) {
        // Exponent form: mantissa with up to 15 significant digits, "E", sign only when negative.
        QString text = QString::number(value, 'E', 14);
        const int e = text.indexOf(QLatin1Char('E'));
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        if (mantissa.contains(QLatin1Char('.'))) {
            while (mantissa.endsWith(QLatin1Char('0')))
                mantissa.chop(1);
            if (mantissa.endsWith(QLatin1Char('.')))
                mantissa.chop(1);
        }
        const int exp = exponent.toInt();
        return mantissa + QLatin1Char('E') + QString::number(exp);
    }
    // Fixed form with 15 significant digits.
    const int intDigits = magnitude >= 1 ? int(std::floor(std::log10(magnitude))) + 1 : 0;
    int decimals = 15 - intDigits;
    if (magnitude < 1) {
        // leading zeros after the point do not count as significant digits
        decimals = 15 + int(-std::floor(std::log10(magnitude))) - 1;
    }
    decimals = std::clamp(decimals, 0, 20);
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}
