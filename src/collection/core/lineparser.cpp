#include "lineparser.h"

#include "apperror.h"
#include "sqltext.h"
#include "textutils.h"

#include <QStringView>

#include <cmath>

namespace {

struct Keyword {
    const char16_t *text;
    MakeVariant variant;
};

const Keyword kKeywords[] = {
    {u"PANASONIC", MakeVariant::Panasonic}, {u"SAMSUNG", MakeVariant::Samsung}, {u"PARTNER", MakeVariant::Partner},
    {u"LDK", MakeVariant::Ldk},             {u"ALCATEL", MakeVariant::Alcatel}, {u"ПАРУС", MakeVariant::Parus},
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
        throw AppError(pos.error);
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
    return ToInteger(s.toString());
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
        !digitsValue(yearText, year) || yearText.size() > 4 || text.left(a).size() > 2 || text.mid(a + 1, b - a - 1).size() > 2)
        return false;
    if (yearText.size() <= 2)
        year = twoDigitYear(year);
    date = QDate(year, month, day);
    return date.isValid();
}

// NormalizeDate without formatting the result back into text.
QDate normalizedDate(QStringView text)
{
    QString t;
    t.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('/'))
            t += QLatin1Char('.');
        else if (c != QLatin1Char(' '))
            t += c;
    }
    QDate date;
    if (!readDate(t, date))
        throw AppError(QStringLiteral("Ошибка 1050 ") + notADate(t));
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
            throw AppError(notATime(text));
        ++count;
        if (at < 0)
            break;
        from = at + 1;
        if (count == 3)
            throw AppError(notATime(text));
    }
    if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        throw AppError(notATime(text));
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
            throw AppError(NotAnIntegerMessage(part.toString()));
        parts[count++] = v;
        if (at < 0)
            break;
        from = at + 1;
    }
    // Fewer parts stand for the lower units: "05" is seconds, "1:05" minutes and seconds.
    int h = 0, m = 0, s = 0;
    if (count == 1)
        s = parts[0];
    else if (count == 2)
        m = parts[0], s = parts[1];
    else
        h = parts[0], m = parts[1], s = parts[2];
    return h * 3600 + m * 60 + s;
}

// A floating-point number with "." as separator; false when it is not one.
bool readFloat(const QString &text, double &value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

QString notAFloat(const QString &text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

// Date format A: fixed character positions of the untrimmed field with blanks as "0".
QDate dateFormatA(QStringView raw, int format, bool alcatel)
{
    QString f = raw.toString();
    f.replace(QLatin1Char(' '), QLatin1Char('0'));
    auto piece = [&](int from, int count) { return f.mid(from - 1, count); };
    QString text;
    switch (format) {
    case 0: text = piece(1, 2) + QLatin1Char('.') + piece(4, 2) + QLatin1Char('.') + piece(7, 4); break;
    case 1: text = piece(1, 2) + QLatin1Char('.') + piece(4, 2) + QLatin1Char('.') + piece(7, 2); break;
    case 2: text = piece(4, 2) + QLatin1Char('.') + piece(1, 2) + QLatin1Char('.') + piece(7, 4); break;
    case 3: text = piece(4, 2) + QLatin1Char('.') + piece(1, 2) + QLatin1Char('.') + piece(7, 2); break;
    case 4:
        if (alcatel)
            text = piece(5, 2) + QLatin1Char('.') + piece(3, 2) + QLatin1Char('.') + piece(1, 2);
        else
            text = f;
        break;
    default: text = f; break;
    }
    return normalizedDate(text);
}

// Date format B: day and month only, the year of today.
QDate dateFormatB(QStringView field, int format, const QDate &today)
{
    QString f = field.toString();
    f.replace(QLatin1Char('/'), QLatin1Char('.'));
    f.replace(QLatin1Char(':'), QLatin1Char('.'));
    QString text;
    const QString year = QString::number(today.year()).rightJustified(4, QLatin1Char('0'));
    switch (format) {
    case 0:
    case 1: text = f.mid(0, 2) + QLatin1Char('.') + f.mid(3, 2) + QLatin1Char('.') + year; break;
    case 2:
    case 3: text = f.mid(3, 2) + QLatin1Char('.') + f.mid(0, 2) + QLatin1Char('.') + year; break;
    default: text = f; break;
    }
    QDate date;
    if (!readDate(text, date))
        throw AppError(notADate(text));
    return date;
}

QString sixDigitTime(QStringView view)
{
    const QString t = view.toString();
    return t.mid(0, 2) + QLatin1Char(':') + t.mid(2, 2) + QLatin1Char(':') + t.mid(4, 2);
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
        case MakeVariant::Partner: r.date = normalizedDate(field(l, m_pos.date)); break;
        case MakeVariant::Samsung:
        case MakeVariant::Parus: r.date = dateFormatB(field(l, m_pos.date), m_settings.dateFormat, today); break;
        case MakeVariant::Harris: {
            QString f = field(l, m_pos.date).toString();
            f.replace(QLatin1Char('/'), QLatin1Char('.'));
            f.replace(QLatin1Char(':'), QLatin1Char('.'));
            const QString text = f.mid(4, 2) + QLatin1Char('.') + f.mid(2, 2) + QLatin1Char('.') + QStringLiteral("20") +
                                 f.mid(0, 2);
            if (!readDate(text, r.date))
                throw AppError(notADate(text));
            break;
        }
        case MakeVariant::None: throw AppError(QStringLiteral("no make variant"));
        }

        // time
        {
            const QStringView t = field(l, m_pos.time);
            switch (variant) {
            case MakeVariant::Alcatel:
                r.time = readTime(t.mid(0, 2).toString() + QLatin1Char(':') + t.mid(2, 2).toString() +
                                  QStringLiteral(":00"));
                break;
            case MakeVariant::Harris: r.time = readTime(sixDigitTime(t)); break;
            case MakeVariant::Parus: {
                QString p = t.toString();
                p.replace(QLatin1Char('\''), QLatin1Char(':'));
                r.time = readTime(p);
                break;
            }
            default: r.time = readTime(t); break;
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

        // incoming mark
        {
            const QString f = field(l, m_pos.incomingMark).toString().toUpper();
            if ((variant == MakeVariant::Panasonic || variant == MakeVariant::Ldk) && f == QLatin1String("D"))
                return skip();
            const QString mark = m_settings.incomingMark.trimmed();
            r.IncomingMark = !mark.isEmpty() && f.contains(mark) ? QStringLiteral("I") : QString();
        }

        r.CallNumb = DialCharsOnly(field(l, m_pos.callNumb).toString()).left(25);

        if (early) {
            if (r.CallNumb.size() < m_settings.minLength)
                return skip();
        } else {
            r.callerNumber.clear();
            r.callerNumber = DialCharsOnly(field(l, m_pos.clip).toString()).left(25);
        }

        r.trimSec = m_template.trimSec;

        // duration
        {
            const QStringView f = field(l, m_pos.speakTime);
            if (f.isEmpty()) {
                out.notes.append({QStringLiteral(", В строке не найдена длительность звонка: ->") + line + QStringLiteral("<-"),
                                  {}});
                out.secFromATS = 0;
            } else if (variant == MakeVariant::Harris) {
                const QString startText = sixDigitTime(f.mid(0, 6));
                const QString endText = sixDigitTime(f.mid(7, 6));
                if (startText == QLatin1String("00:00:00") || endText == QLatin1String("00:00:00"))
                    return skip();
                const int start = readTime(startText).msecsSinceStartOfDay() / 1000;
                const int end = readTime(endText).msecsSinceStartOfDay() / 1000;
                out.secFromATS = end > start ? end - start : 86400 - start + end;
            } else {
                QString d = f.toString();
                d.replace(QLatin1Char('\''), QLatin1Char(':'));
                d.replace(QLatin1Char('"'), QLatin1Char(' '));
                out.secFromATS = durationSeconds(trimmed(d));
            }
            r.SpeakTimeSec = out.secFromATS > r.trimSec ? out.secFromATS - r.trimSec : 0;
            if (m_settings.roundMode == 1)
                r.SpeakTimeSec = int(RoundUpToMinute(r.SpeakTimeSec));
        }

        r.accountCode = field(l, m_pos.accountCode).left(10).toString();

        // cost
        {
            QString f = field(l, m_pos.money).toString();
            r.ats_money = 0;
            if (!f.isEmpty()) {
                if (early)
                    f.replace(QLatin1Char('\''), QLatin1Char('.'));
                double v = 0;
                if (readFloat(f, v)) {
                    r.ats_money = v;
                } else {
                    const QString message = notAFloat(f);
                    out.notes.append({QStringLiteral(", Ошибка № 276 ") + message,
                                      QStringLiteral("Ошибка обработки оплаты: \r\n->") + line +
                                          QStringLiteral("<-\r\nКод ошибки: ") + message});
                }
            }
        }

        // DISA seconds
        {
            QString f = field(l, m_pos.disa).toString();
            r.disa_sec = 0;
            if (!f.isEmpty()) {
                f.replace(QLatin1Char('\''), QLatin1Char('.'));
                double v = 0;
                if (readFloat(f, v)) {
                    r.disa_sec = v;
                } else {
                    const QString message = notAFloat(f);
                    out.notes.append({QStringLiteral(", Ошибка № 27619 ") + message,
                                      QStringLiteral("Ошибка обработки секунд DISA: \r\n->") + line +
                                          QStringLiteral("<-\r\nКод ошибки: ") + message});
                }
            }
        }
        out.outcome = ParsedLine::Outcome::Parsed;
    } catch (const AppError &e) {
        out.outcome = ParsedLine::Outcome::Failed;
        out.error = e.text();
    }
    return out;
}
