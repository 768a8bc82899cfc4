#include "collection/core/lineparser.h"

#include "shared/core/apperror.h"
#include "shared/core/sqltext.h"
#include "shared/core/textutils.h"

#include <QStringView>
#include <QVarLengthArray>

#include <cmath>
#include <limits>

namespace collection {

namespace {

struct Keyword {
    const char16_t *text;
    MakeVariant variant;
};

const Keyword kKeywords[] = {
    {u"PANASONIC", MakeVariant::Panasonic}, {u"SAMSUNG", MakeVariant::Samsung},
    {u"PARTNER", MakeVariant::Partner},     {u"LDK", MakeVariant::Ldk},
    {u"ALCATEL", MakeVariant::Alcatel},     {u"ПАРУС", MakeVariant::Parus},
    {u"HARRIS", MakeVariant::Harris},
};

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
    if (!pos.error.isEmpty())
        throw AppError(pos.error, ErrorKind::Conversion);
    const qsizetype start = std::max(pos.start, 1) - 1;
    if (pos.length <= 0 || start >= line.size())
        return {};
    return line.mid(start, std::min<qsizetype>(pos.length, line.size() - start));
}

QStringView field(QStringView line, const FieldPos &pos)
{
    return trimmed(rawField(line, pos));
}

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

QStringView viewOf(const Buffer &b)
{
    return QStringView(b.data(), b.size());
}

int twoDigitYear(int yy)
{
    // Within fifty years around the current one.
    static const int thisYear = QDate::currentDate().year();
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
    if (yearText.endsWith(QLatin1Char('.')))
        yearText.chop(1);
    int day = 0, month = 0, year = 0;
    if (!digitsValue(text.left(a), day) || !digitsValue(text.mid(a + 1, b - a - 1), month) ||
        !digitsValue(yearText, year) || yearText.size() > 4 || text.left(a).size() > 2 ||
        text.mid(a + 1, b - a - 1).size() > 2)
        return false;
    if (yearText.size() <= 2)
        year = twoDigitYear(year);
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

// "h:m" or "h:m:s", 24-hour clock.
QTime readTime(QStringView text)
{
    int parts[3] = {0, 0, 0};
    int count = 0;
    qsizetype from = 0;
    const QStringView t = trimmed(text);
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

// Date format A: fixed character positions of the untrimmed field with blanks as "0".
QDate dateFormatA(QStringView raw, int format, bool alcatel)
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
    default:
        append(text, fv);
        break;
    }
    return normalizedDate(viewOf(text));
}

// Date format B: day and month only, the year of today.
QDate dateFormatB(QStringView field, int format, const QDate &today)
{
    Buffer f;
    for (QChar c : field)
        f.append(c == QLatin1Char('/') || c == QLatin1Char(':') ? QChar(u'.') : c);
    const QStringView fv = viewOf(f);
    const QString year = QString::number(today.year()).rightJustified(4, QLatin1Char('0'));
    Buffer text;
    auto piece = [&](int from, int count) { append(text, fv.mid(std::min<qsizetype>(from - 1, fv.size()), count)); };
    auto dot = [&] { text.append(QLatin1Char('.')); };
    switch (format) {
    case 0:
    case 1:
        piece(1, 2), dot(), piece(4, 2), dot(), append(text, year);
        break;
    case 2:
    case 3:
        piece(4, 2), dot(), piece(1, 2), dot(), append(text, year);
        break;
    default:
        append(text, fv);
        break;
    }
    QDate date;
    if (!readDate(viewOf(text), date))
        throw AppError(notADate(viewOf(text)), ErrorKind::Conversion);
    return date;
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

} // namespace

MakeVariant MakeVariantOf(const QString &atsName)
{
    const QString upper = atsName.toUpper();
    for (const Keyword &k : kKeywords)
        if (upper.contains(QStringView(k.text)))
            return k.variant;
    return MakeVariant::None;
}

bool HasCallerNumber(MakeVariant variant)
{
    return variant == MakeVariant::Samsung || variant == MakeVariant::Parus || variant == MakeVariant::Harris;
}

bool TellsIncomingRefusal(MakeVariant variant)
{
    return variant == MakeVariant::Partner || HasCallerNumber(variant);
}

QString NormalizeDate(const QString &text)
{
    return normalizedDate(text).toString(QStringLiteral("dd.MM.yyyy")).trimmed();
}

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
    try {
        r.idTemplate = m_template.id;
        r.ats_name = m_template.ats_name;

        // date
        switch (variant) {
        case MakeVariant::Panasonic:
        case MakeVariant::Ldk:
        case MakeVariant::Alcatel:
            r.date = dateFormatA(rawField(l, m_pos.date), m_settings.dateFormat, variant == MakeVariant::Alcatel);
            break;
        case MakeVariant::Partner:
            r.date = normalizedDate(field(l, m_pos.date));
            break;
        case MakeVariant::Samsung:
        case MakeVariant::Parus:
            r.date = dateFormatB(field(l, m_pos.date), m_settings.dateFormat, today);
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

        // internal number
        {
            const QStringView f = field(l, m_pos.intNumb);
            if (variant == MakeVariant::Ldk && f == QLatin1String("EXT"))
                return skip();
            r.IntNumb = toInt(f);
        }

        // line number
        {
            const QStringView f = field(l, m_pos.lineNumb);
            if (f.isEmpty() && variant == MakeVariant::Ldk)
                return skip();
            r.LineNumb = f.isEmpty() && variant == MakeVariant::Alcatel ? 0 : toInt(f);
        }

        // incoming mark (compared upper-cased)
        {
            const QStringView f = field(l, m_pos.incomingMark);
            if ((variant == MakeVariant::Panasonic || variant == MakeVariant::Ldk) && f.size() == 1 &&
                f[0].toUpper() == QLatin1Char('D'))
                return skip();
            r.IncomingMark =
                !m_mark.isEmpty() && f.contains(m_mark, Qt::CaseInsensitive) ? QStringLiteral("I") : QString();
        }

        r.CallNumb = dialChars(field(l, m_pos.callNumb));

        if (early) {
            if (r.CallNumb.size() < m_settings.minLength)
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
                out.secFromATS = end > start ? end - start : 86400 - start + end;
            } else {
                Buffer d;
                for (QChar c : f)
                    d.append(c == QLatin1Char('\'') ? QChar(u':') : c == QLatin1Char('"') ? QChar(u' ') : c);
                out.secFromATS = durationSeconds(trimmed(viewOf(d)));
            }
            r.SpeakTimeSec = out.secFromATS > r.trimSec ? out.secFromATS - r.trimSec : 0;
            if (m_settings.roundMode == 1)
                r.SpeakTimeSec = int(RoundUpToMinute(r.SpeakTimeSec));
        }

        r.accountCode = field(l, m_pos.accountCode).left(10).toString();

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

} // namespace collection
