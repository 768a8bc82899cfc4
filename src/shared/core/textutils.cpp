#include "shared/core/textutils.h"

#include "shared/core/apperror.h"

#include <cmath>

namespace {

QString twoDigits(qint64 v)
{
    return v < 10 ? QLatin1Char('0') + QString::number(v) : QString::number(v);
}

const char *const kGenitive[12] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                   "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
const char *const kNominative[12] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                     "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

} // namespace

int TimeTextToSeconds(const QString &text)
{
    QString t = text;
    const int colons = int(t.count(QLatin1Char(':')));
    if (colons == 0)
        t = QStringLiteral("00:00:") + t;
    else if (colons == 1)
        t = QStringLiteral("00:") + t;
    const QStringList parts = t.split(QLatin1Char(':'));
    auto part = [&](int i) { return i < parts.size() ? parts[i].trimmed().toInt() : 0; };
    return part(0) * 3600 + part(1) * 60 + part(2);
}

QString SecondsToTimeText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes % 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

QTime SecondsToTime(qint64 seconds)
{
    if (seconds <= 0)
        return QTime(0, 0, 0);
    if (seconds >= 24 * 3600)
        throw AppError(QStringLiteral("\"%1\" is not a valid time").arg(SecondsToTimeText(seconds)),
                       ErrorKind::Conversion);
    return QTime(int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
}

qint64 RoundUpToMinute(qint64 seconds)
{
    if (seconds <= 0)
        return 0;
    const QTime t = SecondsToTime(seconds);
    if (t.second() != 0)
        return t.hour() * 3600 + t.minute() * 60 + 60;
    return seconds;
}

QString ReplaceAll(const QString &text, const QString &oldText, const QString &newText)
{
    if (oldText.isEmpty())
        return text;
    QString out;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(oldText, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        out += QStringView(text).mid(from, at - from);
        out += newText;
        from = at + oldText.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString LineNumberKey(const QString &line)
{
    const QString t = line.trimmed();
    if (IsDigits(t) && t.size() <= 18)
        return QString::number(t.toULongLong());
    return t.toLower();
}

bool IsDigits(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

int PosFrom(const QString &sub, const QString &text, int start)
{
    if (start < 1)
        start = 1;
    const qsizetype at = text.indexOf(sub, start - 1);
    return at < 0 ? 0 : int(at + 1);
}

QString GetField(const QString &text, QChar delimiter, int n)
{
    if (n < 1)
        return {};
    const QStringList fields = (text + delimiter).split(delimiter);
    // the appended delimiter leaves one empty field at the end that does not count
    return n <= fields.size() - 1 ? fields[n - 1] : QString();
}

namespace {

void keepChars(const QString &text, QString &result, bool numberChars)
{
    QString out;
    for (QChar c : text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (numberChars && (c == QLatin1Char('.') || c == QLatin1Char(','))))
            out += c;
    out = out.trimmed();
    if (!out.isEmpty())
        result = out;
}

} // namespace

void DigitsOnly(const QString &text, QString &result)
{
    keepChars(text, result, false);
}

void NumberCharsOnly(const QString &text, QString &result)
{
    keepChars(text, result, true);
}

int CountOccurrences(const QString &text, const QString &sub)
{
    if (sub.isEmpty())
        return 0;
    int count = 0;
    for (qsizetype i = text.indexOf(sub); i >= 0; i = text.indexOf(sub, i + 1))
        ++count;
    return count;
}

QString MonthName(const QString &monthText, bool genitive)
{
    bool digits = !monthText.isEmpty();
    for (QChar c : monthText)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            digits = false;
    const int month = digits ? monthText.toInt() : 0;
    if (month < 1 || month > 12)
        throw AppError(QStringLiteral("Номер месяца находится вне допустимого диапазона: \"") + monthText +
                           QStringLiteral("\"\r\n или присутствует не цифровой символ."),
                       ErrorKind::Conversion);
    return QString::fromUtf8(genitive ? kGenitive[month - 1] : kNominative[month - 1]);
}

QString FormatSize(qint64 bytes)
{
    constexpr double kKb = 1024.0;
    constexpr double kMb = kKb * 1024.0;
    constexpr double kGb = kMb * 1024.0;
    const double b = double(bytes);
    if (b >= kGb)
        return QString::asprintf("%.2f GB", b / kGb);
    if (b >= kMb)
        return QString::asprintf("%.2f MB", b / kMb);
    if (b >= kKb)
        return QString::asprintf("%.2f KB", b / kKb);
    return QString::number(bytes) + QStringLiteral(" Byte(s)");
}

void SplitToUpperList(const QString &text, const QString &delimiters, QStringList &list)
{
    list.clear();
    QString rest = text;
    while (true) {
        qsizetype last = -1;
        for (QChar d : delimiters)
            last = std::max(last, rest.lastIndexOf(d));
        if (last < 0)
            break;
        list << rest.mid(last + 1).toUpper();
        rest = rest.left(last);
    }
    list << rest.toUpper();
}

QString IncludeBackslash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString ExcludeBackslash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path.left(path.size() - 1) : path;
}

void TrimTrailingChar(QString &text, QChar ch)
{
    text = text.trimmed();
    if (text.endsWith(ch))
        text.chop(1);
}

void DropLastChars(QString &text, int n)
{
    text.chop(std::clamp<qsizetype>(n, 0, text.size()));
}

QString BareClassName(const char *className)
{
    const QString name = QString::fromLatin1(className);
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

bool IsWeekend(const QDate &date)
{
    return date.isValid() && date.dayOfWeek() >= 6;
}

void MonthBounds(const QDate &date, QDate &first, QDate &last)
{
    const QDate d = date.isValid() ? date : QDate::currentDate();
    first = QDate(d.year(), d.month(), 1);
    last = QDate(d.year(), d.month(), d.daysInMonth());
}

double RoundHalfUp(double x)
{
    const double whole = std::trunc(x);
    const double frac = x - whole;
    if (frac >= 0.5)
        return whole + 1;
    return std::nearbyint(x); // default rounding mode: ties to even
}

double ToMoney(double amount)
{
    return std::round(amount * 10000.0) / 10000.0;
}

double RoundMoneyHalfUp(double amount)
{
    return RoundHalfUp(ToMoney(amount));
}
