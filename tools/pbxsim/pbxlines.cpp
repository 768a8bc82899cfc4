#include "pbxsim/pbxlines.h"

namespace pbxsim {

namespace {

using K = Field::Kind;

// Makes a double-quoted SQL string: a"b becomes "a\"b".
QString sqlText(const QString &text)
{
    QString t = text;
    // Backslashes are doubled first; done after the quotes, this step would also double the
    // backslashes that escape them.
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// Each part is padded to at least two digits and the hours do not wrap at 24. With ":" and "'" as
// separators, 3725 seconds give 01:02'05; with empty separators, 010205.
QString hms(int seconds, const QString &sep1, const QString &sep2)
{
    return QStringLiteral("%1%2%3%4%5")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(sep1)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(sep2)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

const QList<Make> &Makes()
{
    static const QList<Make> makes = {
        {QStringLiteral("panasonic"),
         QStringLiteral("Panasonic KX-TDA200"),
         2,
         {{K::Date, 10},
          {K::Time, 5},
          {K::Ext, 5},
          {K::Line, 2},
          {K::Number, 25},
          {K::Mark, 3},
          {K::Duration, 8},
          {K::Cost, 8},
          {K::Account, 10}}},
        {QStringLiteral("samsung"),
         QStringLiteral("Samsung OfficeServ 7200"),
         2,
         {{K::Date, 5},
          {K::Time, 5},
          {K::Ext, 5},
          {K::Line, 3},
          {K::Number, 22},
          {K::Mark, 1},
          {K::Duration, 8},
          {K::Cost, 8},
          {K::Account, 10},
          {K::Clip, 15}}},
        {QStringLiteral("partner"),
         QStringLiteral("Partner ACS"),
         0,
         {{K::Date, 10},
          {K::Time, 8},
          {K::Ext, 5},
          {K::Line, 3},
          {K::Number, 25},
          {K::Mark, 1},
          {K::Duration, 8},
          {K::Cost, 8},
          {K::Account, 10}}},
        {QStringLiteral("ldk"),
         QStringLiteral("LG LDK-300"),
         2,
         {{K::Date, 10},
          {K::Time, 5},
          {K::Ext, 5},
          {K::Line, 3},
          {K::Number, 25},
          {K::Mark, 1},
          {K::Duration, 8},
          {K::Cost, 8},
          {K::Account, 10}}},
        {QStringLiteral("alcatel"),
         QStringLiteral("Alcatel OmniPCX 4400"),
         4,
         {{K::Date, 6},
          {K::Time, 4},
          {K::Ext, 5},
          {K::Line, 3},
          {K::Number, 25},
          {K::Mark, 1},
          {K::Duration, 8},
          {K::Cost, 8},
          {K::Account, 10}}},
        {QStringLiteral("parus"),
         QStringLiteral("АТС ПАРУС"),
         2,
         {{K::Date, 5},
          {K::Time, 8},
          {K::Ext, 5},
          {K::Line, 3},
          {K::Number, 22},
          {K::Mark, 1},
          {K::Duration, 8},
          {K::Cost, 8},
          {K::Account, 10},
          {K::Clip, 15}}},
        {QStringLiteral("harris"),
         QStringLiteral("Harris 20-20"),
         2,
         {{K::Date, 6},
          {K::Time, 6},
          {K::Ext, 5},
          {K::Line, 3},
          {K::Number, 22},
          {K::Mark, 1},
          {K::Duration, 13},
          {K::Cost, 8},
          {K::Account, 10},
          {K::Clip, 15}}},
    };
    return makes;
}

const QList<Make> &DelimitedMakes()
{
    static const QList<Make> makes = {
        {QStringLiteral("ipoffice"),
         QStringLiteral("Avaya IP Office"),
         -1,
         {},
         QStringLiteral("ipoffice"),
         QStringLiteral("ipoffice-smdr")},
        {QStringLiteral("asterisk"),
         QStringLiteral("Asterisk cdr-csv"),
         -1,
         {},
         QStringLiteral("asterisk"),
         QStringLiteral("asterisk-cdr-csv")},
        {QStringLiteral("freeswitch"),
         QStringLiteral("FreeSWITCH cdr-csv"),
         -1,
         {},
         QStringLiteral("freeswitch"),
         QStringLiteral("freeswitch-cdr-csv")},
        {QStringLiteral("3cx"), QStringLiteral("3CX CDR"), -1, {}, QStringLiteral("3cx"), QStringLiteral("3cx-cdr")},
    };
    return makes;
}

const Make *FindMake(const QString &key)
{
    for (const QList<Make> *list : {&Makes(), &DelimitedMakes()})
        for (const Make &m : *list)
            if (m.key.compare(key, Qt::CaseInsensitive) == 0)
                return &m;
    return nullptr;
}

// Columns count from 1. For panasonic the date is "1,10", the time "12,5" and the extension
// "18,5".
QString PositionOf(const Make &make, Field::Kind kind)
{
    int column = 1;
    for (const Field &f : make.fields) {
        if (f.kind == kind)
            return QStringLiteral("%1,%2").arg(column).arg(f.width);
        // The extra 1 is the space that next() puts between fields; change both together.
        column += f.width + 1;
    }
    return QStringLiteral("0,0");
}

const DelimitedColumns *DelimitedColumnsOf(const QString &record)
{
    static const DelimitedColumns kColumns[] = {
        {"ipoffice", "1", "12", "14", "6/4", "5", "2", "8", "0", 0, "I", "O", ""},
        {"asterisk", "10", "2/7", "7/6", "3/2", "0", "14", "1", "0", 1, "", "", "2-5"},
        {"freeswitch", "5", "2/3", "0", "3/2", "0", "9", "13", "0", 1, "", "", "2-5"},
        {"3cx", "4", "8/14", "0", "12/8", "21", "3", "16", "18", 0, "Line", "Extension", ""},
    };
    for (const DelimitedColumns &c : kColumns)
        if (record == QLatin1String(c.record))
            return &c;
    return nullptr;
}

QStringList TemplateSql(const Make &make, int trimSec)
{
    if (!make.record.isEmpty()) {
        // the columns of the collector's preset of the same name
        if (const DelimitedColumns *found = DelimitedColumnsOf(make.record)) {
            const DelimitedColumns &c = *found;
            auto t = [](const char *text) { return sqlText(QString::fromLatin1(text)); };
            return {QStringLiteral("update ats_template set current=0"),
                    QStringLiteral("insert into ats_template (ats_name,RecordKind,FieldSeparator,ats_Date,ats_Time,"
                                   "IntNumb,LineNumb,CallNumb,IncomingMark,SpeakTime,accountCode,ats_money,trimSec,"
                                   "current,disa_sec,clip,DirectionRule,IncomingMarks,OutgoingMarks,InternalDigits,"
                                   "MinLineLength) values (") +
                        sqlText(make.atsName) + QStringLiteral(",1,\",\",") + t(c.date) + QLatin1Char(',') + t(c.date) +
                        QLatin1Char(',') + t(c.ext) + QLatin1Char(',') + t(c.line) + QLatin1Char(',') + t(c.number) +
                        QLatin1Char(',') + t(c.mark) + QLatin1Char(',') + t(c.duration) + QLatin1Char(',') +
                        t(c.account) + QLatin1Char(',') + t(c.money) + QLatin1Char(',') + QString::number(trimSec) +
                        QStringLiteral(",1,\"0\",\"0,0\",") + QString::number(c.rule) + QLatin1Char(',') +
                        t(c.incoming) + QLatin1Char(',') + t(c.outgoing) + QLatin1Char(',') + t(c.digits) +
                        QStringLiteral(",1)")};
        }
        return {};
    }
    auto pos = [&](K kind) { return sqlText(PositionOf(make, kind)); };
    return {
        QStringLiteral("update ats_template set current=0"),
        QStringLiteral("insert into ats_template (ats_name,ats_Date,ats_Time,IntNumb,LineNumb,CallNumb,IncomingMark,"
                       "SpeakTime,accountCode,ats_money,trimSec,current,disa_sec,clip) values (") +
            sqlText(make.atsName) + QLatin1Char(',') + pos(K::Date) + QLatin1Char(',') + pos(K::Time) +
            QLatin1Char(',') + pos(K::Ext) + QLatin1Char(',') + pos(K::Line) + QLatin1Char(',') + pos(K::Number) +
            QLatin1Char(',') + pos(K::Mark) + QLatin1Char(',') + pos(K::Duration) + QLatin1Char(',') + pos(K::Account) +
            QLatin1Char(',') + pos(K::Cost) + QLatin1Char(',') + QString::number(trimSec) +
            QStringLiteral(",1,\"0,0\",") + pos(K::Clip) + QLatin1Char(')')};
}

// The make is kept by reference and must outlive the generator, as an entry of Makes() does.
CallGenerator::CallGenerator(const Make &make, quint32 seed, const QDateTime &start)
    : m_make(make), m_random(seed), m_moment(start)
{
}

QString CallGenerator::digits(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + m_random.bounded(10));
    return s;
}

void CallGenerator::playFraudNight(const QDate &night, int ext)
{
    m_fraudNight = night;
    m_fraudExt = ext;
    m_fraudBegin = QDateTime();
}

void CallGenerator::drawCall()
{
    m_moment = m_moment.addSecs(1 + m_random.bounded(45));
    m_ext = 101 + int(m_random.bounded(60));
    m_line = 1 + int(m_random.bounded(16));
    m_incoming = m_random.bounded(10) == 0;
    // Durations: mostly short, some long.
    const int kind = int(m_random.bounded(100));
    m_duration = kind < 5 ? 0 : kind < 70 ? 5 + int(m_random.bounded(180)) : 60 + int(m_random.bounded(1800));
    if (m_make.key == QLatin1String("harris") && m_duration == 0)
        m_duration = 1; // start and end would be the same moment
    const int numberKind = int(m_random.bounded(10));
    if (numberKind < 5)
        m_number = QString::number(2 + m_random.bounded(6)) + digits(6); // city: 2..7 (8 is the long-distance prefix)
    else if (numberKind < 8)
        m_number = QStringLiteral("89") + digits(9); // mobile
    else if (numberKind < 9)
        m_number = QStringLiteral("8") + digits(3) + digits(7); // long distance
    else
        m_number = QStringLiteral("810") + digits(11); // international
    m_clip = m_incoming ? QStringLiteral("8") + digits(10) : QString();
    if (m_incoming)
        m_number = QString();
    m_account = m_random.bounded(8) == 0 ? QString::number(1000 + m_random.bounded(9000)) : QString();
}

void CallGenerator::drawFraudCall()
{
    m_fraudBegin = m_fraudBegin.isValid() ? m_fraudBegin.addSecs(20 + m_random.bounded(100))
                                          : QDateTime(m_fraudNight, QTime(3, 0));
    m_ext = m_fraudExt;
    m_line = 1 + int(m_random.bounded(16));
    m_incoming = false;
    m_duration = 1200 + int(m_random.bounded(2400));
    // A delimited record is written when the call ends (its moment), a line of columns when it begins.
    m_moment = m_make.record.isEmpty() ? m_fraudBegin : m_fraudBegin.addSecs(m_duration + 10);
    m_number = QStringLiteral("810") + digits(11);
    m_clip = QString();
    m_account = QString();
}

QString CallGenerator::next()
{
    if (m_fraudNight.isValid())
        drawFraudCall();
    else
        drawCall();
    ++m_serial;
    if (m_numbered)
        m_account = QString::number(m_serial);
    m_cost = m_incoming ? 0 : (m_duration / 60 + 1) * 0.25 * double(1 + m_random.bounded(4));
    if (!m_make.record.isEmpty())
        return delimitedRecord();

    QString line;
    for (const Field &f : m_make.fields) {
        if (!line.isEmpty())
            line += QLatin1Char(' ');
        QString text = format(f.kind, f.width);
        const bool right = f.kind == K::Duration || f.kind == K::Cost;
        text = right ? text.rightJustified(f.width, QLatin1Char(' '), true)
                     : text.leftJustified(f.width, QLatin1Char(' '), true);
        line += text;
    }
    return line;
}

// Returns the bare text; next() pads it. The width serves only to choose between the short and
// long date and time forms.
QString CallGenerator::format(Field::Kind kind, int width)
{
    const QDate d = m_moment.date();
    const QTime t = m_moment.time();
    const QString key = m_make.key;
    switch (kind) {
    case K::Date:
        if (key == QLatin1String("alcatel") || key == QLatin1String("harris"))
            return d.toString(QStringLiteral("yyMMdd"));
        if (key == QLatin1String("partner"))
            return d.toString(QStringLiteral("dd.MM.yyyy"));
        if (width == 5)
            return d.toString(QStringLiteral("MM/dd"));
        return d.toString(QStringLiteral("MM/dd/yyyy"));
    case K::Time:
        if (key == QLatin1String("alcatel"))
            return t.toString(QStringLiteral("hhmm"));
        if (key == QLatin1String("harris"))
            return t.toString(QStringLiteral("hhmmss"));
        // Two single quotes in a Qt time format print one, so 08:05:09 comes out as 08'05'09.
        if (key == QLatin1String("parus"))
            return t.toString(QStringLiteral("hh''mm''ss"));
        if (width == 8)
            return t.toString(QStringLiteral("hh:mm:ss"));
        return t.toString(QStringLiteral("hh:mm"));
    case K::Ext:
        return QString::number(m_ext);
    case K::Line:
        return QString::number(m_line);
    case K::Number:
        // A space follows the first digit: 84951234567 is printed as "8 4951234567", one character
        // longer.
        if (key == QLatin1String("panasonic") && !m_number.isEmpty())
            return m_number.left(1) + QLatin1Char(' ') + m_number.mid(1);
        return m_number;
    case K::Mark:
        if (!m_incoming)
            return QString();
        return key == QLatin1String("panasonic") ? QStringLiteral("<I>") : QStringLiteral("I");
    case K::Duration:
        if (key == QLatin1String("harris")) {
            // This make prints start and end instead of a length. The remainder wraps the end past
            // midnight: a 20-second call at 23:59:50 gives "235950 000010".
            const int start = t.msecsSinceStartOfDay() / 1000;
            return hms(start, {}, {}) + QLatin1Char(' ') + hms((start + m_duration) % 86400, {}, {});
        }
        if (key == QLatin1String("panasonic"))
            return hms(m_duration, QStringLiteral(":"), QStringLiteral("'"));
        return hms(m_duration, QStringLiteral(":"), QStringLiteral(":"));
    case K::Cost: {
        // Exact comparison works here: incoming calls are set to 0 and outgoing ones cost at least
        // 0.25.
        if (m_cost == 0)
            return QString();
        QString c = QString::number(m_cost, 'f', 2);
        // These makes print an apostrophe as the decimal mark: 1.50 becomes 1'50.
        if (key == QLatin1String("panasonic") || key == QLatin1String("ldk") || key == QLatin1String("alcatel") ||
            key == QLatin1String("partner"))
            c.replace(QLatin1Char('.'), QLatin1Char('\''));
        return c;
    }
    case K::Account:
        return m_account;
    case K::Clip:
        return m_clip;
    }
    return {};
}

QString CallGenerator::delimitedRecord()
{
    // The call started its duration (and a few ringing seconds) before the moment it ends.
    const int ring = 3 + int(m_serial % 7);
    const QDateTime end = m_moment;
    const QDateTime answer = end.addSecs(-m_duration);
    const QDateTime start = answer.addSecs(-ring);
    const QString ext = QString::number(m_ext);
    const QString other = m_incoming ? m_clip : m_number;
    auto hms = [](int seconds) { return QTime(0, 0).addSecs(seconds).toString(QStringLiteral("hh:mm:ss")); };
    auto q = [](const QString &text) {
        QString t = text;
        t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + t + QLatin1Char('"');
    };
    const QString key = m_make.record;
    if (key == QLatin1String("ipoffice")) {
        const QString stamp = start.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        return QStringList{stamp,
                           hms(m_duration),
                           QString::number(ring),
                           m_incoming ? other : ext,
                           m_incoming ? QStringLiteral("I") : QStringLiteral("O"),
                           m_incoming ? ext : other,
                           m_incoming ? ext : other,
                           m_account,
                           QStringLiteral("0"),
                           QString::number(1000000 + m_serial),
                           QStringLiteral("0"),
                           QStringLiteral("E") + ext,
                           QStringLiteral("Extn") + ext,
                           QStringLiteral("T%1").arg(9000 + m_line),
                           QStringLiteral("Line %1.1").arg(m_line),
                           QStringLiteral("0"),
                           QStringLiteral("0")}
            .join(QLatin1Char(','));
    }
    const QString iso = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    const QString answered = m_duration > 0 ? answer.toString(iso) : QString();
    if (key == QLatin1String("asterisk")) {
        const QString phone = QStringLiteral("SIP/%1-%2").arg(ext).arg(m_serial, 8, 16, QLatin1Char('0'));
        const QString trunk = QStringLiteral("DAHDI/%1-1").arg(m_line);
        return QStringList{q(m_account),
                           q(m_incoming ? other : ext),
                           q(m_incoming ? ext : other),
                           q(m_incoming ? QStringLiteral("from-trunk") : QStringLiteral("from-internal")),
                           q(QStringLiteral("\"Extn %1\" <%1>").arg(m_incoming ? other : ext)),
                           q(m_incoming ? trunk : phone),
                           q(m_incoming ? phone : trunk),
                           q(QStringLiteral("Dial")),
                           q((m_incoming ? phone : trunk) + QStringLiteral(",300,tT")),
                           q(start.toString(iso)),
                           q(answered),
                           q(end.toString(iso)),
                           QString::number(m_duration + ring),
                           QString::number(m_duration),
                           q(m_duration > 0 ? QStringLiteral("ANSWERED") : QStringLiteral("NO ANSWER")),
                           q(QStringLiteral("DOCUMENTATION"))}
            .join(QLatin1Char(','));
    }
    if (key == QLatin1String("freeswitch")) {
        return QStringList{q(m_incoming ? QString() : QStringLiteral("Extension ") + ext),
                           q(m_incoming ? other : ext),
                           q(m_incoming ? ext : other),
                           q(m_incoming ? QStringLiteral("public") : QStringLiteral("default")),
                           q(start.toString(iso)),
                           q(answered),
                           q(end.toString(iso)),
                           q(QString::number(m_duration + ring)),
                           q(QString::number(m_duration)),
                           q(QStringLiteral("NORMAL_CLEARING")),
                           q(QStringLiteral("5d1c0000-0000-4000-8000-%1").arg(m_serial, 12, 16, QLatin1Char('0'))),
                           q(QString()),
                           q(m_account),
                           q(QStringLiteral("PCMA")),
                           q(QStringLiteral("PCMA"))}
            .join(QLatin1Char(','));
    }
    // 3CX
    const QString slash = QStringLiteral("yyyy/MM/dd hh:mm:ss");
    const QString extDn = QStringLiteral("Ext.") + ext;
    return QStringList{
        QString::number(m_serial),
        QStringLiteral("00000C3F%1_%2").arg(m_serial, 8, 16, QLatin1Char('0')).arg(m_serial),
        hms(m_duration),
        start.toString(slash),
        m_duration > 0 ? answer.toString(slash) : QString(),
        end.toString(slash),
        QStringLiteral("TerminatedBySrc"),
        m_incoming ? other : ext,
        m_incoming ? ext : other,
        m_incoming ? QStringLiteral("10000") : extDn,
        m_incoming ? extDn : QStringLiteral("10000"),
        m_incoming ? ext : other,
        QString(),
        m_incoming ? ext : other,
        m_incoming ? extDn : QStringLiteral("10000"),
        m_account,
        QString(),
        QString(),
        QString(),
        QStringLiteral("Chain: %1;%2;")
            .arg(m_incoming ? QStringLiteral("10000") : extDn, m_incoming ? extDn : QStringLiteral("10000")),
        m_incoming ? QStringLiteral("Line") : QStringLiteral("Extension"),
        m_incoming ? QStringLiteral("Extension") : QStringLiteral("Line"),
        m_incoming ? QStringLiteral("Extension") : QStringLiteral("Line"),
        QString(),
        QString(),
        QString(),
        QString()}
        .join(QLatin1Char(','));
}

} // namespace pbxsim
