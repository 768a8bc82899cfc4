#include "collection/core/pbxtemplate.h"

#include "shared/core/apperror.h"

#include <QSqlRecord>
#include <QVariant>

#include <climits>

namespace collection {

namespace {
// "999,999": three digits on each side of the comma.
constexpr int kPositionWidth = 7;
} // namespace

QString NotAnIntegerMessage(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

bool ParseInteger(QStringView text, int &value)
{
    // Eleven characters are enough for "-2147483648" and keep the sum far inside qint64, so the
    // range test after the loop is reliable. On failure value keeps what it had.
    if (text.isEmpty() || text.size() > 11)
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
        if (text.size() == 1)
            return false;
    }
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    value = int(v);
    return true;
}

int ToInteger(const QString &text)
{
    int value = 0;
    if (!ParseInteger(text, value))
        throw AppError(NotAnIntegerMessage(text), ErrorKind::Conversion);
    return value;
}

// Splits at the first comma: "12,8" gives start 12 and length 8. Blanks are not removed, so "12,
// 8" is an error. A text without a comma has an empty length, which is an error too. After a
// failed length start is already set, so error has to be looked at first.
FieldPos FieldPos::parse(const QString &text)
{
    FieldPos pos;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    const QString first = comma < 0 ? text : text.left(comma);
    const QString second = comma < 0 ? QString() : text.mid(comma + 1);
    if (!ParseInteger(first, pos.start)) {
        pos.error = NotAnIntegerMessage(first);
        return pos;
    }
    if (!ParseInteger(second, pos.length))
        pos.error = NotAnIntegerMessage(second);
    return pos;
}

PbxTemplate::Positions PbxTemplate::positions() const
{
    Positions p;
    p.date = FieldPos::parse(ats_Date);
    p.time = FieldPos::parse(ats_Time);
    p.intNumb = FieldPos::parse(IntNumb);
    p.lineNumb = FieldPos::parse(LineNumb);
    p.callNumb = FieldPos::parse(CallNumb);
    p.incomingMark = FieldPos::parse(IncomingMark);
    p.speakTime = FieldPos::parse(SpeakTime);
    p.accountCode = FieldPos::parse(accountCode);
    p.money = FieldPos::parse(ats_money);
    // DISA and CLIP were once saved empty by the template dialog: like "0,0", not printed.
    p.disa = disa_sec.trimmed().isEmpty() ? FieldPos() : FieldPos::parse(disa_sec);
    p.clip = clip.trimmed().isEmpty() ? FieldPos() : FieldPos::parse(clip);
    return p;
}

void PbxTemplate::readRow(const QSqlRecord &row)
{
    auto text = [&](const char *name, int width) {
        const int index = row.indexOf(QLatin1String(name));
        if (index < 0)
            throw AppError(QStringLiteral("Field '%1' not found").arg(QLatin1String(name)));
        return row.value(index).toString().left(width);
    };
    auto integer = [&](const char *name) {
        const QString value = text(name, 64).trimmed();
        return ToInteger(value);
    };
    id = integer("id");
    ats_name = text("ats_name", 40);
    ats_Date = text("ats_Date", kPositionWidth);
    ats_Time = text("ats_Time", kPositionWidth);
    IntNumb = text("IntNumb", kPositionWidth);
    LineNumb = text("LineNumb", kPositionWidth);
    CallNumb = text("CallNumb", kPositionWidth);
    IncomingMark = text("IncomingMark", kPositionWidth);
    SpeakTime = text("SpeakTime", kPositionWidth);
    accountCode = text("accountCode", kPositionWidth);
    ats_money = text("ats_money", kPositionWidth);
    trimSec = integer("trimSec");
    current = text("current", 1);
    disa_sec = text("disa_sec", kPositionWidth);
    clip = text("clip", kPositionWidth);
    // Columns a database of an older version may lack (the collector's upgrade adds them).
    auto has = [&](const char *name) { return row.indexOf(QLatin1String(name)) >= 0; };
    IncomingMarks = has("IncomingMarks") ? text("IncomingMarks", 100) : QString();
    OutgoingMarks = has("OutgoingMarks") ? text("OutgoingMarks", 100) : QString();
    DdiMarks = has("DdiMarks") ? text("DdiMarks", 100) : QString();
    DateFormat = has("DateFormat") ? integer("DateFormat") : -1;
    MinLineLength = has("MinLineLength") ? integer("MinLineLength") : 60;
    TimeIsEnd = has("TimeIsEnd") && integer("TimeIsEnd") != 0;
    RecordKind = has("RecordKind") && integer("RecordKind") == Delimited ? Delimited : FixedColumns;
    FieldSeparator = has("FieldSeparator") ? text("FieldSeparator", 10) : QStringLiteral(",");
    DirectionRule = has("DirectionRule") && integer("DirectionRule") == ByInternalNumber ? ByInternalNumber : ByMarks;
    InternalDigits = has("InternalDigits") ? text("InternalDigits", 10) : QString();
}

QChar PbxTemplate::separatorChar() const
{
    if (FieldSeparator.compare(QLatin1String("TAB"), Qt::CaseInsensitive) == 0 ||
        FieldSeparator == QLatin1String("\\t"))
        return QLatin1Char('\t');
    // A blank is a separator too ("1 2"), so the text is not trimmed.
    return FieldSeparator.size() == 1 ? FieldSeparator[0] : QChar();
}

FieldColumn FieldColumn::parse(const QString &text)
{
    FieldColumn c;
    const QString t = text.trimmed();
    // "0,0", the position of a field a fixed-column template does not read, is no column either
    if (t.isEmpty() || t == QLatin1String("0,0"))
        return c;
    const qsizetype slash = t.indexOf(QLatin1Char('/'));
    const QString first = slash < 0 ? t : t.left(slash).trimmed();
    const QString second = slash < 0 ? t : t.mid(slash + 1).trimmed();
    if (!ParseInteger(first, c.outgoing) || c.outgoing < 0) {
        c.error = NotAnIntegerMessage(first);
        c.outgoing = 0;
        return c;
    }
    if (!ParseInteger(second, c.incoming) || c.incoming < 0) {
        c.error = NotAnIntegerMessage(second);
        c.incoming = 0;
    }
    return c;
}

QStringList PbxTemplate::markList(const QString &text)
{
    QStringList marks;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString mark = part.trimmed();
        if (!mark.isEmpty())
            marks << mark;
    }
    return marks;
}

} // namespace collection
