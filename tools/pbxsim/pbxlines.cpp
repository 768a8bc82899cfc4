#include "pbxsim/pbxlines.h"

namespace pbxsim {

namespace {

using K = Field::Kind;

QString sqlText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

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

const Make *FindMake(const QString &key)
{
    for (const Make &m : Makes())
        if (m.key.compare(key, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

QString PositionOf(const Make &make, Field::Kind kind)
{
    int column = 1;
    for (const Field &f : make.fields) {
        if (f.kind == kind)
            return QStringLiteral("%1,%2").arg(column).arg(f.width);
        column += f.width + 1;
    }
    return QStringLiteral("0,0");
}

QStringList TemplateSql(const Make &make, int trimSec)
{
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

CallGenerator::CallGenerator(const Make &make, quint32 seed, const QDateTime &start)
    : m_make(make), m_random(seed), m_moment(start)
{
}

QString CallGenerator::next()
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
    auto digits = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + m_random.bounded(10));
        return s;
    };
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
    ++m_serial;
    if (m_numbered)
        m_account = QString::number(m_serial);
    m_cost = m_incoming ? 0 : (m_duration / 60 + 1) * 0.25 * double(1 + m_random.bounded(4));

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
        if (key == QLatin1String("panasonic") && !m_number.isEmpty())
            return m_number.left(1) + QLatin1Char(' ') + m_number.mid(1);
        return m_number;
    case K::Mark:
        if (!m_incoming)
            return QString();
        return key == QLatin1String("panasonic") ? QStringLiteral("<I>") : QStringLiteral("I");
    case K::Duration:
        if (key == QLatin1String("harris")) {
            const int start = t.msecsSinceStartOfDay() / 1000;
            return hms(start, {}, {}) + QLatin1Char(' ') + hms((start + m_duration) % 86400, {}, {});
        }
        if (key == QLatin1String("panasonic"))
            return hms(m_duration, QStringLiteral(":"), QStringLiteral("'"));
        return hms(m_duration, QStringLiteral(":"), QStringLiteral(":"));
    case K::Cost: {
        if (m_cost == 0)
            return QString();
        QString c = QString::number(m_cost, 'f', 2);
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

} // namespace pbxsim
