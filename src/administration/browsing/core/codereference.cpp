#include "administration/browsing/core/codereference.h"

#include "shared/core/sqltext.h"

namespace browsing {

namespace {

QString selectPart()
{
    return QStringLiteral("select pm.mask,pm.pDirection,pm.costDay,pm.costNight,pm.costMestDay,pm.costMestNight,"
                          "pm.formula,z.name zone from phoneMask pm left JOIN zone z on z.id=pm.id_zone where ");
}

QString searchQuery(const char *field, qint64 planId, const QString &text)
{
    return selectPart() + QLatin1String(field) + QStringLiteral(" like ") +
           SqlQuote(QLatin1Char('%') + text.trimmed() + QLatin1Char('%')) + QStringLiteral(" and pm.tarPlan=") +
           QString::number(planId) + QStringLiteral("\r\n\r\n");
}

} // namespace

namespace codereference {

QString PlanListQuery()
{
    return QStringLiteral("select * from ats_tarplan");
}
QString ZoneListQuery()
{
    return QStringLiteral("select id,name from zone ORDER BY NAME");
}

QString PlanCodesQuery(qint64 planId, qint64 zoneId)
{
    QString text = selectPart() + QStringLiteral("pm.tarPlan=") + QString::number(planId);
    if (zoneId >= 0)
        text += QStringLiteral(" and pm.id_zone=") + QString::number(zoneId);
    return text + QStringLiteral(" order by pm.id_zone \r\n\r\n");
}

QString CodeSearchQuery(qint64 planId, const QString &text)
{
    return searchQuery("pm.mask", planId, text);
}
QString NameSearchQuery(qint64 planId, const QString &text)
{
    return searchQuery("pm.pDirection", planId, text);
}

} // namespace codereference

} // namespace browsing
