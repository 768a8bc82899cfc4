#include "collection/core/lineparser.h"

#include "shared/core/apperror.h"
#include "shared/core/sqltext.h"
#include "shared/core/textutils.h"

#include <QDateTime>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace collection {

namespace {

struct Keyword {
    const char16_t *text;
    MakeVariant variant;
};

// The order matters: MakeVariantOf() takes the first entry found, so a text with both "LDK" and
// "PARTNER" is Partner. Keywords must be upper case, because they are compared with upper-cased
// text.
const Keyword kKeywords[] = {
    {u"PANASONIC", MakeVariant::Panasonic}, {u"SAMSUNG", MakeVariant::Samsung},
    {u"PARTNER", MakeVariant::Partner},     {u"LDK", MakeVariant::Ldk},
    {u"ALCATEL", MakeVariant::Alcatel},     {u"ПАРУС", MakeVariant::Parus},
    {u"HARRIS", MakeVariant::Harris},
};

// Makes whose lines need no rules of their own, and other names of the makes above; found
// only when no keyword above is, and only as a word of their own (a letter neither just
// before nor just after: "NEC SL1100" and "HiPath3000", not "CONNECT").
const Keyword kWordKeywords[] = {
    {u"IPECS", MakeVariant::Ldk},       {u"NEC", MakeVariant::Generic},     {u"ASPIRE", MakeVariant::Generic},
    {u"SIEMENS", MakeVariant::Generic}, {u"HIPATH", MakeVariant::Generic},  {u"HICOM", MakeVariant::Generic},
    {u"ESI", MakeVariant::Generic},     {u"TOSHIBA", MakeVariant::Generic}, {u"AVAYA", MakeVariant::Generic},
    {u"LUCENT", MakeVariant::Generic},  {u"CDB", MakeVariant::Generic},     {u"ALTIGEN", MakeVariant::Generic},
    {u"GENERIC", MakeVariant::Generic}, {u"ОБЩИЙ", MakeVariant::Generic},
};

bool containsWord(const QString &upper, QStringView word)
{
    for (qsizetype at = upper.indexOf(word); at >= 0; at = upper.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || !upper[at - 1].isLetter()) && (end >= upper.size() || !upper[end].isLetter()))
            return true;
    }
    return false;
}

// Delphi-style trim: every character up to the blank counts as blank.
QStringView trimmed(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

// The substring at pos (start from 1, 0 behaves as 1); raises the position's conversion error.
QStringView rawField(QStringView line, const FieldPos &pos)
{
    // A malformed position is raised only here, so a template with one bad field can be set and
    // fails when that field is read.
    if (!pos.error.isEmpty())
        throw AppError(pos.error, ErrorKind::Conversion);
    // With "3,4" on the line "abcde" the start becomes 2 and the length is cut to 3, giving "cde".
    // A field beyond the end of a short line is empty, not an error.
    const qsizetype start = std::max(pos.start, 1) - 1;
    if (pos.length <= 0 || start >= line.size())
        return {};
    return line.mid(start, std::min<qsizetype>(pos.length, line.size() - start));
}

QStringView field(QStringView line, const FieldPos &pos)
{
    return trimmed(rawField(line, pos));
}

// Takes digits only, with no sign or blanks, and leaves value alone on failure. The limit of nine
// digits keeps the sum within an int without an overflow test.
bool digitsValue(QStringView s, int &value)
{
    if (s.isEmpty() || s.size() > 9)
        return false;
    int v = 0;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    value = v;
    return true;
}

int toInt(QStringView s)
{
    int value = 0;
    if (!ParseInteger(s, value))
        throw AppError(NotAnIntegerMessage(s.toString()), ErrorKind::Conversion);
    return value;
}

// A short text built without touching the heap.
using Buffer = QVarLengthArray<QChar, 48>;

void append(Buffer &b, QStringView s)
{
    b.append(s.data(), s.size());
}

// The view is good only while the buffer lives and is not appended to, since growing past 48
// characters moves the data. Callers fill the buffer first and take the view afterwards.
QStringView viewOf(const Buffer &b)
{
    return QStringView(b.data(), b.size());
}

int twoDigitYear(int yy)
{
    // Within fifty years around the current one.
    static const int thisYear = QDate::currentDate().year();
    // Starts in the current century and moves by one hundred years when outside the window. With
    // 2025 as the current year, 74 gives 2074, while 75 gives 2075, which is past 2074 and becomes
    // 1975.
    int year = (thisYear / 100) * 100 + yy;
    if (year > thisYear + 49)
        year -= 100;
    else if (year < thisYear - 50)
        year += 100;
    return year;
}

QString notADate(QStringView text)
{
    return QStringLiteral("'%1' is not a valid date").arg(text);
}

// "d.m.yyyy" (two-digit years placed around the current year); false when not a date.
bool readDate(QStringView text, QDate &date)
{
    const qsizetype a = text.indexOf(QLatin1Char('.'));
    if (a < 0)
        return false;
    const qsizetype b = text.indexOf(QLatin1Char('.'), a + 1);
    if (b < 0)
        return false;
    QStringView yearText = text.mid(b + 1);
    // One closing dot is tolerated, so "5.3.2024." reads like "5.3.2024".
    if (yearText.endsWith(QLatin1Char('.')))
        yearText.chop(1);
    int day = 0, month = 0, year = 0;
    // Empty parts fail in digitsValue(), and the size limits refuse padded parts such as "005".
    // The caller's date is not touched up to this point.
    if (!digitsValue(text.left(a), day) || !digitsValue(text.mid(a + 1, b - a - 1), month) ||
        !digitsValue(yearText, year) || yearText.size() > 4 || text.left(a).size() > 2 ||
        text.mid(a + 1, b - a - 1).size() > 2)
        return false;
    // The number of digits decides, not the value: "24" is placed around the current year, while
    // "0024" stays the year 24.
    if (yearText.size() <= 2)
        year = twoDigitYear(year);
    // QDate accepts impossible combinations such as 31.02 but marks them invalid, so isValid() is
    // the real calendar check.
    date = QDate(year, month, day);
    return date.isValid();
}

// NormalizeDate without formatting the result back into text.
QDate normalizedDate(QStringView text)
{
    Buffer t;
    for (QChar c : text) {
        if (c == QLatin1Char('/'))
            t.append(QLatin1Char('.'));
        else if (c != QLatin1Char(' '))
            t.append(c);
    }
    QDate date;
    if (!readDate(viewOf(t), date))
        throw AppError(QStringLiteral("Ошибка 1050 ") + notADate(viewOf(t)), ErrorKind::Conversion);
    return date;
}

QString notATime(QStringView text)
{
    return QStringLiteral("'%1' is not a valid time").arg(text);
}

// "h:m" or "h:m:s", 24-hour clock; or the same on the 12-hour clock with "AM" or "PM"
// ("A" or "P") after it ("10:03AM", " 1:04 PM", "08:12P"; 12AM is midnight, 12PM noon).
// A leading "*" (the mark of a transferred call) is passed over.
QTime readTime(QStringView text)
{
    int parts[3] = {0, 0, 0};
    int count = 0;
    qsizetype from = 0;
    QStringView t = trimmed(text);
    if (t.startsWith(QLatin1Char('*')))
        t = trimmed(t.mid(1));
    int half = 0; // 1 AM, 2 PM
    {
        QStringView rest = t;
        if (rest.size() > 2 && rest.endsWith(QLatin1String("M"), Qt::CaseInsensitive))
            rest.chop(1);
        const QChar ap = rest.isEmpty() ? QChar() : rest.back().toUpper();
        if (rest.size() > 1 && (ap == QLatin1Char('A') || ap == QLatin1Char('P'))) {
            half = ap == QLatin1Char('A') ? 1 : 2;
            t = trimmed(rest.chopped(1));
        }
    }
    while (count < 3) {
        qsizetype at = t.indexOf(QLatin1Char(':'), from);
        const QStringView part = t.mid(from, at < 0 ? -1 : at - from);
        if (part.size() > 2 || !digitsValue(part, parts[count]))
            throw AppError(notATime(text), ErrorKind::Conversion);
        ++count;
        if (at < 0)
            break;
        from = at + 1;
        if (count == 3)
            throw AppError(notATime(text), ErrorKind::Conversion);
    }
    if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        throw AppError(notATime(text), ErrorKind::Conversion);
    if (half != 0) {
        if (parts[0] < 1 || parts[0] > 12)
            throw AppError(notATime(text), ErrorKind::Conversion);
        parts[0] = parts[0] % 12 + (half == 2 ? 12 : 0);
    }
    return QTime(parts[0], parts[1], parts[2]);
}

// Seconds of "ss", "mm:ss" or "hh:mm:ss"; a part that is not a number raises.
int durationSeconds(QStringView text)
{
    int parts[3] = {0, 0, 0};
    int count = 0;
    qsizetype from = 0;
    while (count < 3) {
        const qsizetype at = text.indexOf(QLatin1Char(':'), from);
        const QStringView part = trimmed(text.mid(from, at < 0 ? -1 : at - from));
        int v = 0;
        if (!digitsValue(part, v))
            throw AppError(NotAnIntegerMessage(part.toString()), ErrorKind::Conversion);
        parts[count++] = v;
        if (at < 0)
            break;
        from = at + 1;
    }
    // Fewer parts stand for the lower units: "05" is seconds, "1:05" minutes and seconds.
    qint64 h = 0, m = 0, s = 0;
    if (count == 1)
        s = parts[0];
    else if (count == 2)
        m = parts[0], s = parts[1];
    else
        h = parts[0], m = parts[1], s = parts[2];
    // Each part has nine digits at most, so the sum fits 64 bits; the seconds must fit an int.
    const qint64 seconds = h * 3600 + m * 60 + s;
    if (seconds > std::numeric_limits<int>::max())
        throw AppError(NotAnIntegerMessage(text.toString()), ErrorKind::Conversion);
    return int(seconds);
}

QString notAFloat(const QString &text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

// A date printed without its year: the latest one with that day and month that is not
// after today (a call is never stored in the future). "29.02" goes to the last leap year
// whose 29 February is not after today.
bool yearlessDate(QStringView dayText, QStringView monthText, const QDate &today, QDate &date)
{
    int day = 0, month = 0;
    if (dayText.size() > 2 || monthText.size() > 2 || !digitsValue(dayText, day) || !digitsValue(monthText, month) ||
        !QDate::isValid(2000, month, day))
        return false;
    for (int year = today.year(); year >= today.year() - 8; --year) {
        const QDate d(year, month, day);
        if (d.isValid() && d <= today) {
            date = d;
            return true;
        }
    }
    return false;
}

QDate yearlessOrFail(QStringView dayText, QStringView monthText, const QDate &today)
{
    QDate date;
    if (!yearlessDate(dayText, monthText, today, date)) {
        Buffer text;
        append(text, dayText);
        text.append(QLatin1Char('.'));
        append(text, monthText);
        throw AppError(notADate(viewOf(text)), ErrorKind::Conversion);
    }
    return date;
}

// Date format A: fixed character positions of the untrimmed field with blanks as "0".
QDate dateFormatA(QStringView raw, int format, bool alcatel, const QDate &today)
{
    Buffer f;
    for (QChar c : raw)
        f.append(c == QLatin1Char(' ') ? QChar(u'0') : c);
    const QStringView fv = viewOf(f);
    Buffer text;
    auto piece = [&](int from, int count) { append(text, fv.mid(std::min<qsizetype>(from - 1, fv.size()), count)); };
    auto dot = [&] { text.append(QLatin1Char('.')); };
    switch (format) {
    case 0:
        piece(1, 2), dot(), piece(4, 2), dot(), piece(7, 4);
        break;
    case 1:
        piece(1, 2), dot(), piece(4, 2), dot(), piece(7, 2);
        break;
    case 2:
        piece(4, 2), dot(), piece(1, 2), dot(), piece(7, 4);
        break;
    case 3:
        piece(4, 2), dot(), piece(1, 2), dot(), piece(7, 2);
        break;
    case 4:
        if (alcatel)
            piece(5, 2), dot(), piece(3, 2), dot(), piece(1, 2);
        else
            append(text, fv);
        break;
    case 5:
        return yearlessOrFail(fv.mid(0, 2), fv.mid(std::min<qsizetype>(3, fv.size()), 2), today);
    case 6:
        return yearlessOrFail(fv.mid(std::min<qsizetype>(3, fv.size()), 2), fv.mid(0, 2), today);
    default:
        append(text, fv);
        break;
    }
    return normalizedDate(viewOf(text));
}

// Date format B: day and month only; the year is the latest one that does not put the
// date after today.
QDate dateFormatB(QStringView field, int format, const QDate &today)
{
    Buffer f;
    for (QChar c : field)
        f.append(c == QLatin1Char('/') || c == QLatin1Char(':') ? QChar(u'.') : c);
    const QStringView fv = viewOf(f);
    auto piece = [&](int from) { return fv.mid(std::min<qsizetype>(from - 1, fv.size()), 2); };
    switch (format) {
    case 0:
    case 1:
    case 5:
        return yearlessOrFail(piece(1), piece(4), today);
    case 2:
    case 3:
    case 6:
        return yearlessOrFail(piece(4), piece(1), today);
    default: {
        QDate date;
        if (!readDate(fv, date))
            throw AppError(notADate(fv), ErrorKind::Conversion);
        return date;
    }
    }
}

// "HHMMSS" as "HH:MM:SS".
Buffer sixDigitTime(QStringView t)
{
    Buffer b;
    auto piece = [&](int from) { append(b, t.mid(std::min<qsizetype>(from, t.size()), 2)); };
    piece(0);
    b.append(QLatin1Char(':'));
    piece(2);
    b.append(QLatin1Char(':'));
    piece(4);
    return b;
}

// The characters 0-9, '#' and '*' of text, at most 25.
QString dialChars(QStringView text)
{
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), 25));
    for (QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('#') || c == QLatin1Char('*')) {
            out += c;
            // Stops at the 25th accepted character. Skipped characters such as blanks and dashes
            // do not count towards the limit.
            if (out.size() == 25)
                break;
        }
    }
    return out;
}

// A number with "." as separator; false when the text is not one.
bool readFloatView(QStringView text, double &value)
{
    bool ok = false;
    value = trimmed(text).toDouble(&ok);
    return ok && std::isfinite(value);
}

// Where the first of marks stands in text: its start, and in *end the position after it;
// -1 when none. A mark in angle brackets ("<I>") is found wherever it stands, any other
// only as whole words (a blank or an end of the text on both sides: "IT" is not "I", but
// "DISA incoming" is found in "< DISA incoming >"). As printed: case counts.
qsizetype findMark(QStringView text, const QStringList &marks, qsizetype *end)
{
    qsizetype best = -1, bestEnd = -1;
    for (const QString &mark : marks) {
        const bool anywhere = mark.startsWith(QLatin1Char('<'));
        for (qsizetype at = text.indexOf(mark); at >= 0 && (best < 0 || at < best); at = text.indexOf(mark, at + 1)) {
            const qsizetype after = at + mark.size();
            if (anywhere ||
                ((at == 0 || text[at - 1].unicode() <= 32) && (after == text.size() || text[after].unicode() <= 32))) {
                best = at;
                bestEnd = after;
                break;
            }
        }
    }
    if (end)
        *end = bestEnd;
    return best;
}

// The extension as a number: the field when it is a whole number, else its digits
// ("*123" 123, "C-05" 5); a field without a digit is not a number.
int extensionNumber(QStringView f)
{
    int value = 0;
    if (ParseInteger(f, value))
        return value;
    qint64 v = 0;
    int digits = 0;
    for (QChar c : f) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            v = v * 10 + (c.unicode() - u'0');
            if (++digits > 9)
                break;
        }
    }
    if (digits == 0 || digits > 9)
        throw AppError(NotAnIntegerMessage(f.toString()), ErrorKind::Conversion);
    return int(v);
}

// ---------------------------------------------------------------- delimited records

// The fields of a delimited record, RFC 4180 style: a field that begins with a double quote
// (blanks before it passed over) ends at the next lone double quote, separators within it
// included; two double quotes within it stand for one. Such a field is copied into
// unquoted, which is reserved to the line's length once, so that the views stay valid.
// False when a quoted field has no closing quote (*badField: its number).
using Fields = QVarLengthArray<QStringView, 64>;

bool splitRecord(QStringView line, QChar sep, Fields &fields, QString &unquoted, int &badField)
{
    const qsizetype n = line.size();
    qsizetype i = 0;
    for (;;) {
        qsizetype q = i;
        if (sep != QLatin1Char(' '))
            while (q < n && line[q] == QLatin1Char(' '))
                ++q;
        if (q < n && line[q] == QLatin1Char('"')) {
            const qsizetype start = q + 1;
            qsizetype j = start;
            bool doubled = false;
            for (;;) {
                if (j >= n) {
                    badField = int(fields.size()) + 1;
                    return false;
                }
                if (line[j] == QLatin1Char('"')) {
                    if (j + 1 < n && line[j + 1] == QLatin1Char('"')) {
                        doubled = true;
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            QStringView value = line.mid(start, j - start);
            if (doubled) {
                if (unquoted.capacity() < n)
                    unquoted.reserve(n);
                const qsizetype from = unquoted.size();
                for (qsizetype k = 0; k < value.size(); ++k) {
                    unquoted.append(value[k]);
                    if (value[k] == QLatin1Char('"'))
                        ++k;
                }
                value = QStringView(unquoted.constData() + from, unquoted.size() - from);
            }
            // what stands between the closing quote and the separator is passed over
            j = line.indexOf(sep, j + 1);
            fields.append(value);
            if (j < 0)
                return true;
            i = j + 1;
        } else {
            const qsizetype j = line.indexOf(sep, i);
            fields.append(line.mid(i, j < 0 ? n - i : j - i));
            if (j < 0)
                return true;
            i = j + 1;
        }
    }
}

// The number part of a device or channel name: "SIP/101-0000000a" 101, "PJSIP/trunk-00000002"
// trunk, "Local/101@from-queue-00000001;1" 101, "E201" 201, "T9001" 9001; other text as it is.
QStringView deviceNumber(QStringView f)
{
    const qsizetype slash = f.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        QStringView name = f.mid(slash + 1);
        const qsizetype at = name.indexOf(QLatin1Char('@'));
        if (at >= 0) {
            name = name.left(at);
        } else {
            const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
            if (dash > 0)
                name = name.left(dash);
        }
        return name;
    }
    if (f.size() >= 2 && f[0].isLetter()) {
        for (qsizetype i = 1; i < f.size(); ++i)
            if (f[i] < QLatin1Char('0') || f[i] > QLatin1Char('9'))
                return f;
        return f.mid(1);
    }
    return f;
}

// A line (trunk) number: the digits of its name; 0 when it has none (a named SIP trunk).
int lineNumber(QStringView f)
{
    qint64 v = 0;
    int digits = 0;
    for (QChar c : f) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            v = v * 10 + (c.unicode() - u'0');
            if (++digits > 9)
                break;
        }
    }
    return digits > 9 ? 0 : int(v);
}

// A pattern with "*" (any text) and "?" (one character) against the whole text, case not counted.
bool matchesPattern(QStringView text, QStringView pattern)
{
    qsizetype t = 0, p = 0, star = -1, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() &&
            (pattern[p] == QLatin1Char('?') || pattern[p].toCaseFolded() == text[t].toCaseFolded())) {
            ++t, ++p;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            star = p++;
            mark = t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool matchesAny(QStringView text, const QStringList &patterns)
{
    for (const QString &p : patterns)
        if (matchesPattern(text, p))
            return true;
    return false;
}

// "YYYY-MM-DD HH:MM:SS" or "YYYY/MM/DD HH:MM:SS" ("T" between them too; the time may be
// missing where another field holds it; fractions of a second and a zone after it are
// passed over), or seconds since 1970 (the computer's local time; fractions passed over).
// False when not a date.
bool readDateTime(QStringView t, QDate &date, QTime &time, bool &hasTime)
{
    hasTime = false;
    if (t.isEmpty())
        return false;
    qsizetype digitsEnd = 0;
    while (digitsEnd < t.size() && t[digitsEnd] >= QLatin1Char('0') && t[digitsEnd] <= QLatin1Char('9'))
        ++digitsEnd;
    if (digitsEnd == t.size() || (digitsEnd > 0 && t[digitsEnd] == QLatin1Char('.'))) {
        // nine digits and more: from 1973 on; a shorter number ("20270104") is no moment of a call
        if (digitsEnd < 9 || digitsEnd > 12)
            return false;
        qint64 seconds = 0;
        for (qsizetype i = 0; i < digitsEnd; ++i)
            seconds = seconds * 10 + (t[i].unicode() - u'0');
        const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds);
        date = moment.date();
        time = moment.time();
        hasTime = true;
        return date.isValid();
    }
    if (t.size() < 10 || digitsEnd != 4 || (t[4] != QLatin1Char('-') && t[4] != QLatin1Char('/')) || t[7] != t[4])
        return false;
    int year = 0, month = 0, day = 0;
    if (!digitsValue(t.mid(0, 4), year) || !digitsValue(t.mid(5, 2), month) || !digitsValue(t.mid(8, 2), day))
        return false;
    date = QDate(year, month, day);
    if (!date.isValid())
        return false;
    if (t.size() > 10) {
        if (t[10] != QLatin1Char(' ') && t[10] != QLatin1Char('T'))
            return false;
        QStringView rest = trimmed(t.mid(11));
        qsizetype end = 0;
        while (end < rest.size() &&
               ((rest[end] >= QLatin1Char('0') && rest[end] <= QLatin1Char('9')) || rest[end] == QLatin1Char(':')))
            ++end;
        time = readTime(rest.left(end));
        hasTime = true;
    }
    return true;
}

// The counted duration from the printed one: a PBX that prints the end of the call moves
// the start back; the seconds not counted are taken off; whole minutes when rounding.
void countDuration(CallRecord &r, int secFromATS, bool timeIsEnd, int roundMode)
{
    if (timeIsEnd && secFromATS > 0) {
        qint64 start = r.time.msecsSinceStartOfDay() / 1000 - qint64(secFromATS);
        const qint64 days = start < 0 ? (-start + 86399) / 86400 : 0;
        start += days * 86400;
        r.date = r.date.addDays(-days);
        r.time = QTime(0, 0).addSecs(int(start));
    }
    r.SpeakTimeSec = secFromATS > r.trimSec ? secFromATS - r.trimSec : 0;
    if (roundMode == 1)
        r.SpeakTimeSec = int(RoundUpToMinute(r.SpeakTimeSec));
}

} // namespace

MakeVariant MakeVariantOf(const QString &atsName)
{
    const QString upper = atsName.toUpper();
    for (const Keyword &k : kKeywords)
        if (upper.contains(QStringView(k.text)))
            return k.variant;
    for (const Keyword &k : kWordKeywords)
        if (containsWord(upper, QStringView(k.text)))
            return k.variant;
    return MakeVariant::None;
}

QStringList MakeKeywords()
{
    QStringList words;
    for (const Keyword &k : kKeywords)
        words << QString::fromUtf16(k.text);
    for (const Keyword &k : kWordKeywords)
        words << QString::fromUtf16(k.text);
    return words;
}

bool HasCallerNumber(MakeVariant variant)
{
    return variant == MakeVariant::Samsung || variant == MakeVariant::Parus || variant == MakeVariant::Harris;
}

bool TellsIncomingRefusal(MakeVariant variant)
{
    return variant == MakeVariant::Partner || HasCallerNumber(variant);
}

MakeVariant TemplateVariant(const PbxTemplate &tpl)
{
    return tpl.isDelimited() ? MakeVariant::Delimited : MakeVariantOf(tpl.ats_name);
}

bool AcceptDelimitedText(const QString &text, QString *line)
{
    qsizetype end = 0;
    while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
        ++end;
    // a record ends at its line end, and is taken as it came (the parser trims its fields)
    if (end == text.size() || trimmed(QStringView(text).left(end)).isEmpty())
        return false;
    if (line)
        *line = text.left(end);
    return true;
}

QStringList SplitDelimitedRecord(const QString &line, QChar separator, QString *error)
{
    Fields fields;
    QString unquoted;
    int badField = 0;
    const bool ok = splitRecord(line, separator, fields, unquoted, badField);
    if (error)
        *error = ok ? QString() : QStringLiteral("Поле %1 записи без закрывающей кавычки").arg(badField);
    QStringList out;
    for (QStringView f : fields)
        out << f.toString();
    return out;
}

// Two-digit years are expanded on the way: "1/2/24" comes back as "01.02.2024" when the current
// year is 2024.
QString NormalizeDate(const QString &text)
{
    return normalizedDate(text).toString(QStringLiteral("dd.MM.yyyy")).trimmed();
}

// Unlike dialChars(), this puts no limit on the length.
QString DialCharsOnly(const QString &text)
{
    QString out;
    const QStringView t = trimmed(text);
    out.reserve(t.size());
    for (QChar c : t)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('#') || c == QLatin1Char('*'))
            out += c;
    return out;
}

void LineParser::setTemplate(const PbxTemplate &tpl)
{
    m_template = tpl;
    m_pos = tpl.positions();
    m_incomingMarks = PbxTemplate::markList(tpl.IncomingMarks);
    m_outgoingMarks = PbxTemplate::markList(tpl.OutgoingMarks);
    m_ddiMarks = PbxTemplate::markList(tpl.DdiMarks);
    m_columns = {};
    m_widest = 0;
    m_templateError.clear();
    if (!tpl.isDelimited())
        return;
    FieldColumn *all[] = {&m_columns.date,     &m_columns.time, &m_columns.intNumb,   &m_columns.lineNumb,
                          &m_columns.callNumb, &m_columns.mark, &m_columns.speakTime, &m_columns.accountCode,
                          &m_columns.money,    &m_columns.disa};
    const QString *texts[] = {&tpl.ats_Date,     &tpl.ats_Time,  &tpl.IntNumb,     &tpl.LineNumb,  &tpl.CallNumb,
                              &tpl.IncomingMark, &tpl.SpeakTime, &tpl.accountCode, &tpl.ats_money, &tpl.disa_sec};
    for (int i = 0; i < int(std::size(all)); ++i) {
        *all[i] = FieldColumn::parse(*texts[i]);
        m_widest = std::max({m_widest, all[i]->outgoing, all[i]->incoming});
    }
    m_separator = tpl.separatorChar();
    if (m_separator.isNull())
        m_templateError = QStringLiteral("Разделитель полей шаблона \"%1\" не один символ").arg(tpl.FieldSeparator);
    if (tpl.DirectionRule == PbxTemplate::ByInternalNumber) {
        const QString digits = tpl.InternalDigits.trimmed();
        const qsizetype dash = digits.indexOf(QLatin1Char('-'));
        const bool ok = ParseInteger(dash < 0 ? digits : digits.left(dash).trimmed(), m_internalMin) &&
                        ParseInteger(dash < 0 ? digits : digits.mid(dash + 1).trimmed(), m_internalMax) &&
                        m_internalMin >= 1 && m_internalMin <= m_internalMax;
        if (!ok)
            m_templateError =
                QStringLiteral("Длина внутреннего номера шаблона \"%1\" не \"от-до\" цифр").arg(tpl.InternalDigits);
    }
}

int LineParser::dateFormat() const
{
    return m_template.DateFormat >= 0 ? m_template.DateFormat : m_settings.dateFormat;
}

ParsedLine LineParser::parse(const QString &line, MakeVariant variant, const QDate &today) const
{
    ParsedLine out;
    CallRecord &r = out.record;
    const QStringView l(line);
    const bool early = !HasCallerNumber(variant);
    auto skip = [&]() {
        out.outcome = ParsedLine::Outcome::Skipped;
        return out;
    };
    if (m_template.isDelimited())
        return parseDelimited(line, today);
    try {
        r.idTemplate = m_template.id;
        r.ats_name = m_template.ats_name;

        // A template that names the marks of both directions: a line with neither (an
        // abandoned call, a page header, a log-in record) is no call and is passed over
        // before anything else of it is read.
        if (!m_outgoingMarks.isEmpty()) {
            const QStringView f = field(l, m_pos.incomingMark);
            if (findMark(f, m_incomingMarks, nullptr) < 0 && findMark(f, m_ddiMarks, nullptr) < 0 &&
                findMark(f, m_outgoingMarks, nullptr) < 0) {
                out.notes.append(
                    {QStringLiteral(", Строка без признака входящего или исходящего звонка пропущена: ->") + line +
                         QStringLiteral("<-"),
                     {}});
                return skip();
            }
        }

        // date
        const int format = dateFormat();
        switch (variant) {
        case MakeVariant::Panasonic:
        case MakeVariant::Ldk:
        case MakeVariant::Alcatel:
        case MakeVariant::Generic:
        case MakeVariant::Delimited:
            r.date = dateFormatA(rawField(l, m_pos.date), format, variant == MakeVariant::Alcatel, today);
            break;
        case MakeVariant::Partner:
            // The PBX prints mm/dd/yy: the date format decides, as for the other makes;
            // without one (or with "YYMMDD") the date is read as day first.
            if (format >= 0 && format != 4)
                r.date = dateFormatA(field(l, m_pos.date), format, false, today);
            else
                r.date = normalizedDate(field(l, m_pos.date));
            break;
        case MakeVariant::Samsung:
        case MakeVariant::Parus:
            r.date = dateFormatB(field(l, m_pos.date), format, today);
            break;
        case MakeVariant::Harris: {
            Buffer f;
            for (QChar c : field(l, m_pos.date))
                f.append(c == QLatin1Char('/') || c == QLatin1Char(':') ? QChar(u'.') : c);
            const QStringView fv = viewOf(f);
            auto piece = [&](int from) { return fv.mid(std::min<qsizetype>(from, fv.size()), 2); };
            Buffer text;
            append(text, piece(4));
            text.append(QLatin1Char('.'));
            append(text, piece(2));
            text.append(QLatin1Char('.'));
            append(text, u"20");
            append(text, piece(0));
            if (!readDate(viewOf(text), r.date))
                throw AppError(notADate(viewOf(text)), ErrorKind::Conversion);
            break;
        }
        case MakeVariant::None:
            throw AppError(QStringLiteral("no make variant"), ErrorKind::Other);
        }

        // time
        {
            const QStringView t = field(l, m_pos.time);
            switch (variant) {
            case MakeVariant::Alcatel: {
                Buffer b;
                append(b, t.mid(0, 2));
                b.append(QLatin1Char(':'));
                append(b, t.mid(std::min<qsizetype>(2, t.size()), 2));
                append(b, u":00");
                r.time = readTime(viewOf(b));
                break;
            }
            case MakeVariant::Harris:
                r.time = readTime(viewOf(sixDigitTime(t)));
                break;
            case MakeVariant::Parus: {
                Buffer b;
                for (QChar c : t)
                    b.append(c == QLatin1Char('\'') ? QChar(u':') : c);
                r.time = readTime(viewOf(b));
                break;
            }
            default:
                r.time = readTime(t);
                break;
            }
        }

        // internal number: kept as printed, and as the number of its digits
        {
            const QStringView f = field(l, m_pos.intNumb);
            if (variant == MakeVariant::Ldk && f == QLatin1String("EXT"))
                return skip();
            r.IntNumb = extensionNumber(f);
            r.IntNumbText = f.left(10).toString();
        }

        // line number
        {
            const QStringView f = field(l, m_pos.lineNumb);
            if (f.isEmpty() && variant == MakeVariant::Ldk)
                return skip();
            r.LineNumb = f.isEmpty() && variant == MakeVariant::Alcatel ? 0 : toInt(f);
        }

        // incoming mark: the template's marks of the directions, else the collector's one
        // mark (compared upper-cased)
        const bool marks = !m_incomingMarks.isEmpty() || !m_outgoingMarks.isEmpty() || !m_ddiMarks.isEmpty();
        {
            const QStringView f = field(l, m_pos.incomingMark);
            bool incoming = false;
            if (marks) {
                incoming = findMark(f, m_incomingMarks, nullptr) >= 0 || findMark(f, m_ddiMarks, nullptr) >= 0;
            } else {
                if ((variant == MakeVariant::Panasonic || variant == MakeVariant::Ldk) && f.size() == 1 &&
                    f[0].toUpper() == QLatin1Char('D'))
                    return skip();
                incoming = !m_mark.isEmpty() && f.contains(m_mark, Qt::CaseInsensitive);
            }
            r.IncomingMark = incoming ? QStringLiteral("I") : QString();
        }

        // dialled number; where the marks stand in it ("<D>9876<I>NAME 5551234"), the DDI
        // number follows a DDI mark and the caller's number the incoming mark
        {
            const QStringView f = field(l, m_pos.callNumb);
            // only where the marks are printed in the number field (the two fields overlap)
            const FieldPos &mp = m_pos.incomingMark, &np = m_pos.callNumb;
            const bool inNumber = marks && mp.length > 0 && np.length > 0 &&
                                  std::max(mp.start, 1) < std::max(np.start, 1) + np.length &&
                                  std::max(np.start, 1) < std::max(mp.start, 1) + mp.length;
            qsizetype ddiEnd = -1, incEnd = -1;
            const qsizetype ddiAt = inNumber ? findMark(f, m_ddiMarks, &ddiEnd) : -1;
            const qsizetype incAt = inNumber ? findMark(f, m_incomingMarks, &incEnd) : -1;
            QStringView number = f;
            if (ddiAt >= 0)
                r.ddiNumber = dialChars(f.mid(ddiEnd, (incAt > ddiAt ? incAt : f.size()) - ddiEnd));
            if (incAt >= 0)
                number = f.mid(incEnd, (ddiAt > incAt ? ddiAt : f.size()) - incEnd);
            else if (ddiAt >= 0)
                number = f.left(ddiAt);
            r.CallNumb = dialChars(number);
        }

        // The number length test is for outgoing calls: an incoming call is stored also
        // from a caller whose number is hidden.
        if (early) {
            if (r.IncomingMark.isEmpty() && r.CallNumb.size() < m_settings.minLength)
                return skip();
        } else {
            r.callerNumber = dialChars(field(l, m_pos.clip));
        }

        r.trimSec = m_template.trimSec;

        // duration
        {
            const QStringView f = field(l, m_pos.speakTime);
            if (f.isEmpty()) {
                out.notes.append(
                    {QStringLiteral(", В строке не найдена длительность звонка: ->") + line + QStringLiteral("<-"),
                     {}});
                out.secFromATS = 0;
            } else if (variant == MakeVariant::Harris) {
                const Buffer startText = sixDigitTime(f.mid(0, 6));
                const Buffer endText = sixDigitTime(f.mid(std::min<qsizetype>(7, f.size()), 6));
                if (viewOf(startText) == u"00:00:00" || viewOf(endText) == u"00:00:00")
                    return skip();
                const int start = readTime(viewOf(startText)).msecsSinceStartOfDay() / 1000;
                const int end = readTime(viewOf(endText)).msecsSinceStartOfDay() / 1000;
                // end before start: the call passed midnight; end equal to start: no time
                out.secFromATS = end >= start ? end - start : 86400 - start + end;
            } else {
                // "00:02.35": a point between the minutes and the seconds
                const bool pointIsColon = f.contains(QLatin1Char(':')) || f.contains(QLatin1Char('\''));
                Buffer d;
                for (QChar c : f)
                    d.append(c == QLatin1Char('\'') || (pointIsColon && c == QLatin1Char('.')) ? QChar(u':')
                             : c == QLatin1Char('"')                                           ? QChar(u' ')
                                                                                               : c);
                out.secFromATS = durationSeconds(trimmed(viewOf(d)));
            }
            // A PBX that prints the end of the call: the call started its duration earlier.
            countDuration(r, out.secFromATS, m_template.TimeIsEnd, m_settings.roundMode);
        }

        // account code: without the points some PBXes fill an empty or short code with ("....", "..13")
        {
            QStringView code = field(l, m_pos.accountCode);
            while (code.startsWith(QLatin1Char('.')))
                code = code.mid(1);
            while (code.endsWith(QLatin1Char('.')))
                code.chop(1);
            r.accountCode = trimmed(code).left(10).toString();
        }

        // cost and DISA seconds: an unreadable value counts 0 and is told
        auto number = [&](const FieldPos &pos, bool apostropheIsPoint, const char *logText, const char *memoText) {
            const QStringView f = field(l, pos);
            if (f.isEmpty())
                return 0.0;
            Buffer b;
            for (QChar c : f)
                b.append(apostropheIsPoint && c == QLatin1Char('\'') ? QChar(u'.') : c);
            double v = 0;
            if (readFloatView(viewOf(b), v))
                return v;
            const QString message = notAFloat(viewOf(b).toString());
            out.notes.append({QString::fromUtf8(logText) + message,
                              QString::fromUtf8(memoText) + line + QStringLiteral("<-\r\nКод ошибки: ") + message});
            return 0.0;
        };
        r.ats_money = number(m_pos.money, early, ", Ошибка № 276 ", "Ошибка обработки оплаты: \r\n->");
        r.disa_sec = number(m_pos.disa, true, ", Ошибка № 27619 ", "Ошибка обработки секунд DISA: \r\n->");
        out.outcome = ParsedLine::Outcome::Parsed;
    } catch (const AppError &e) {
        out.outcome = ParsedLine::Outcome::Failed;
        out.error = e.text();
    }
    return out;
}

ParsedLine LineParser::parseDelimited(const QString &line, const QDate &) const
{
    ParsedLine out;
    CallRecord &r = out.record;
    auto skip = [&]() {
        out.outcome = ParsedLine::Outcome::Skipped;
        return out;
    };
    try {
        r.idTemplate = m_template.id;
        r.ats_name = m_template.ats_name;
        if (!m_templateError.isEmpty())
            throw AppError(m_templateError, ErrorKind::Conversion);
        Fields fields;
        QString unquoted;
        int badField = 0;
        if (!splitRecord(line, m_separator, fields, unquoted, badField))
            throw AppError(QStringLiteral("Поле %1 записи без закрывающей кавычки").arg(badField),
                           ErrorKind::Conversion);
        if (fields.size() < m_widest)
            throw AppError(
                QStringLiteral("В записи %1 полей, а шаблон читает поле %2").arg(fields.size()).arg(m_widest),
                ErrorKind::Conversion);
        auto value = [&](const FieldColumn &c, bool incoming) {
            if (!c.error.isEmpty())
                throw AppError(c.error, ErrorKind::Conversion);
            const int n = c.of(incoming);
            return n <= 0 ? QStringView() : trimmed(fields[n - 1]);
        };

        // direction
        bool incoming = false;
        if (m_template.DirectionRule == PbxTemplate::ByInternalNumber) {
            auto internal = [&](QStringView f) {
                const QStringView n = deviceNumber(f);
                if (n.size() < m_internalMin || n.size() > m_internalMax)
                    return false;
                for (QChar c : n)
                    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                        return false;
                return true;
            };
            if (!internal(value(m_columns.intNumb, false))) {
                if (!internal(value(m_columns.intNumb, true))) {
                    out.notes.append(
                        {QStringLiteral(", Запись без внутреннего номера пропущена: ->") + line + QStringLiteral("<-"),
                         {}});
                    return skip();
                }
                incoming = true;
            }
        } else {
            const QStringView f = value(m_columns.mark, false);
            incoming = m_incomingMarks.isEmpty() ? !m_mark.isEmpty() && f.compare(m_mark, Qt::CaseInsensitive) == 0
                                                 : matchesAny(f, m_incomingMarks);
            if (!incoming && !m_outgoingMarks.isEmpty() && !matchesAny(f, m_outgoingMarks)) {
                out.notes.append(
                    {QStringLiteral(", Строка без признака входящего или исходящего звонка пропущена: ->") + line +
                         QStringLiteral("<-"),
                     {}});
                return skip();
            }
        }
        r.IncomingMark = incoming ? QStringLiteral("I") : QString();

        // date and time: one field, or the time in a field of its own
        {
            const QStringView d = value(m_columns.date, incoming);
            bool hasTime = false;
            if (!readDateTime(d, r.date, r.time, hasTime))
                throw AppError(notADate(d), ErrorKind::Conversion);
            const int timeColumn = m_columns.time.of(incoming);
            if (timeColumn > 0 && timeColumn != m_columns.date.of(incoming))
                r.time = readTime(value(m_columns.time, incoming));
            else if (!hasTime)
                throw AppError(notATime(d), ErrorKind::Conversion);
        }

        // the extension, of a device or channel name its number
        {
            const QStringView f = deviceNumber(value(m_columns.intNumb, incoming));
            r.IntNumb = extensionNumber(f);
            r.IntNumbText = f.left(10).toString();
        }
        r.LineNumb = lineNumber(deviceNumber(value(m_columns.lineNumb, incoming)));
        // the number dialled; of an incoming call the caller's
        r.CallNumb = dialChars(value(m_columns.callNumb, incoming));
        if (!incoming && r.CallNumb.size() < m_settings.minLength)
            return skip();

        r.trimSec = m_template.trimSec;
        {
            const QStringView f = value(m_columns.speakTime, incoming);
            if (f.isEmpty()) {
                out.notes.append(
                    {QStringLiteral(", В строке не найдена длительность звонка: ->") + line + QStringLiteral("<-"),
                     {}});
                out.secFromATS = 0;
            } else {
                out.secFromATS = durationSeconds(f);
            }
            countDuration(r, out.secFromATS, m_template.TimeIsEnd, m_settings.roundMode);
        }
        r.accountCode = value(m_columns.accountCode, incoming).left(10).toString();

        auto number = [&](const FieldColumn &c, const char *logText, const char *memoText) {
            const QStringView f = value(c, incoming);
            double v = 0;
            if (f.isEmpty() || readFloatView(f, v))
                return v;
            const QString message = notAFloat(f.toString());
            out.notes.append({QString::fromUtf8(logText) + message,
                              QString::fromUtf8(memoText) + line + QStringLiteral("<-\r\nКод ошибки: ") + message});
            return 0.0;
        };
        r.ats_money = number(m_columns.money, ", Ошибка № 276 ", "Ошибка обработки оплаты: \r\n->");
        r.disa_sec = number(m_columns.disa, ", Ошибка № 27619 ", "Ошибка обработки секунд DISA: \r\n->");
        out.outcome = ParsedLine::Outcome::Parsed;
    } catch (const AppError &e) {
        out.outcome = ParsedLine::Outcome::Failed;
        out.error = e.text();
    }
    return out;
}

} // namespace collection
