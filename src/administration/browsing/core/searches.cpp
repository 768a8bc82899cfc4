#include "administration/browsing/core/searches.h"

#include "administration/browsing/core/calllist.h"
#include "shared/core/sqltext.h"

namespace browsing {

namespace {

QString periodPart(const SearchCommon &c)
{
    if (!c.byPeriod)
        return {};
    return QStringLiteral(" and date(ph.ats_DateTime) between ") + SqlDate(c.dp1) + QStringLiteral(" and ") +
           SqlDate(c.dp2) + QStringLiteral(" ") + DateRangeCondition(c.dp1, c.dp2);
}

// The common ending: period, direction, organisation, two line breaks.
QString tail(const SearchCommon &c)
{
    return periodPart(c) + DirectionCondition(c.direction) + OrgCondition(c.orgKey) + QStringLiteral("\r\n\r\n");
}

QString idNumber(qint64 id)
{
    return QString::number(id);
}

QString likePrefix(const QString &prefix)
{
    return NumberPrefixPattern(prefix);
}

// Items of a comma list, trimmed, blanks dropped; prefix lists come last item first, upper-cased.
QStringList splitItems(const QString &text, bool prefixList)
{
    QStringList items;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString item = (prefixList ? part.toUpper() : part).trimmed();
        if (item.isEmpty())
            continue;
        if (prefixList)
            items.prepend(item);
        else
            items.append(item);
    }
    return items;
}

} // namespace

QString NumberPrefixPattern(const QString &prefix)
{
    // A backslash is LIKE's escape character: doubled, it stands for itself.
    QString pattern = prefix;
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return SqlQuote(pattern + QLatin1Char('%'));
}

QString DirectionCondition(CallDirection direction)
{
    switch (direction) {
    case CallDirection::Outgoing:
        return QStringLiteral(" and trim(ph.IncomingMark) <> \"I\" ");
    case CallDirection::Incoming:
        return QStringLiteral(" and trim(ph.IncomingMark) = \"I\" ");
    case CallDirection::All:
        break;
    }
    return {};
}

namespace search {

QString DepartmentListQuery()
{
    return QStringLiteral("select distinct * from ats_departm order by name");
}
QString DivisionListQuery()
{
    return QStringLiteral("select distinct * from ats_division order by name");
}

QString PeopleListQuery(const QString &orgKey)
{
    QString where;
    if (orgKey != QLatin1String(AllOrgKey))
        where = QStringLiteral("where org=") + OrgCondition(orgKey).mid(QStringLiteral(" and ph.org=").size());
    return QStringLiteral("select distinct * from ats_people ") + where + QStringLiteral(" order by name");
}

QString PositionListQuery()
{
    // Each position once, however many organisations its employees work in.
    return QStringLiteral("select d.idDolj,d.Name,ifNull(min(p.Org),0) org from ats_doljnost d left outer join "
                          "ats_people p on p.doljnost=d.idDolj group by d.idDolj,d.Name order by d.Name, d.idDolj");
}

QString LinesListQuery()
{
    return QStringLiteral("select distinct LineNumb from ats_phone where LineNumb is not null\r\norder by LineNumb");
}

QString TarPlanListQuery()
{
    return QStringLiteral(
        "select distinct NameTarPlan,idPlan from ats_tarplan \r\nwhere idPlan in (select tarPlan from "
        "ats_phone)  order by NameTarPlan");
}

QString MobileListQuery()
{
    return QStringLiteral("select distinct pDirection from phoneMask \r\nwhere isMobile=1  order by pDirection");
}

QString Department(qint64 idDep, const SearchCommon &common)
{
    return CallListSelect() + QStringLiteral(" where ph.departm=") + idNumber(idDep) + tail(common);
}

QString Division(qint64 idDiv, const SearchCommon &common)
{
    return CallListSelect() + QStringLiteral(" where ph.division=") + idNumber(idDiv) + tail(common);
}

QString People(qint64 idPeople, const SearchCommon &common)
{
    return CallListSelect() + QStringLiteral(" where ph.owner_ext=") + idNumber(idPeople) + tail(common);
}

QString Position(qint64 idDolj, const SearchCommon &common)
{
    return CallListSelect() + QStringLiteral(" where ph.doljnost=") + idNumber(idDolj) + tail(common);
}

QString Duration(int minutes, const SearchCommon &common)
{
    return CallListSelect() + QStringLiteral(" where ph.SpeakTimeSec >=") + QString::number(minutes) +
           QStringLiteral("* 60 ") + tail(common);
}

QString Line(const QString &lineText, const SearchCommon &common)
{
    return CallListSelect() + QStringLiteral(" where ph.LineNumb like ") + SqlQuote(lineText.trimmed()) +
           QStringLiteral(" ") + tail(common);
}

QString DialledNumbers(const QStringList &prefixes, const SearchCommon &common)
{
    QString text = CallListSelect() + QStringLiteral("  where  (");
    for (int i = 0; i < prefixes.size(); ++i)
        text += (i == 0 ? QStringLiteral("ph.callNumb like ") : QStringLiteral("or ph.callNumb like ")) +
                likePrefix(prefixes[i].trimmed()) + QStringLiteral(" ");
    return text + QStringLiteral(") ") + tail(common);
}

QString InternalNumbers(const QStringList &numbers, const QStringList &prefixes, const SearchCommon &common)
{
    QString text = CallListSelect() + QStringLiteral("  ");
    for (int i = 0; i < numbers.size(); ++i)
        text += (i == 0 ? QStringLiteral(" where (ph.IntNumb =") : QStringLiteral(" or ph.IntNumb =")) +
                SqlQuote(numbers[i]) + QStringLiteral(" ");
    text += QStringLiteral(")");
    if (!prefixes.isEmpty()) {
        text += QStringLiteral(" ");
        for (int i = 0; i < prefixes.size(); ++i)
            text += (i == 0 ? QStringLiteral(" and (ph.callnumb like ") : QStringLiteral(" or ph.callnumb like ")) +
                    likePrefix(prefixes[i]) + QStringLiteral(" ");
        text += QStringLiteral(") ");
    }
    text += DirectionCondition(common.direction);
    text += periodPart(common);
    return text + QStringLiteral("\r\n\r\n") + OrgCondition(common.orgKey) + QStringLiteral("\r\n\r\n");
}

QString TarPlans(const QList<qint64> &ids, const SearchCommon &common)
{
    QStringList list;
    for (qint64 id : ids)
        list << idNumber(id);
    return CallListSelect() + QStringLiteral(" where ph.tarPlan in (") + list.join(QLatin1Char(',')) +
           QStringLiteral(") ") + tail(common);
}

QString Mobiles(const QStringList &directions, const SearchCommon &common)
{
    QStringList list;
    for (const QString &name : directions)
        list << SqlQuote(name);
    return CallListSelect() +
           QStringLiteral(" where ph.id_Mask in (select idMask from phoneMask where Pdirection in (") +
           list.join(QLatin1Char(',')) + QStringLiteral(")) ") + tail(common);
}

QStringList SplitPrefixes(const QString &text)
{
    return splitItems(text.trimmed(), true);
}

QStringList SplitNumberPrefixes(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    t.replace(QStringLiteral(",,"), QStringLiteral(","));
    if (t.endsWith(QLatin1Char(',')))
        t.chop(1);
    return splitItems(t, true);
}

QStringList SplitInternalNumbers(const QString &memo)
{
    QString t = memo;
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    return splitItems(t, false);
}

} // namespace search

} // namespace browsing
