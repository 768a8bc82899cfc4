#include "administration/alerts/core/alertlist.h"

#include "shared/core/database.h"
#include "shared/core/sqltext.h"

#include <QSqlQuery>
#include <QVariant>

namespace alerts {

QString AlertsQuery(const AlertFilter &filter)
{
    // A rule's alert shows the money of its calls as they are now (a rating after it prices them).
    QString sql = QStringLiteral(
        "select r.id, r.raised, r.severity, r.title, r.text, r.id_rule, r.id_budget, r.ext, r.calls, "
        "if(r.id_budget<>0, "
        "r.money, (select ifnull(sum(ph.ring_money), 0) from alert_call c join ats_phone ph on ph.id_phone=c.id_phone "
        "where c.id_alert=r.id)), r.recipients, r.mail, r.acked, r.acked_by, r.acked_at from alert_raised r where 1");
    if (filter.unacknowledgedOnly)
        sql += QStringLiteral(" and r.acked=0");
    if (filter.from.isValid())
        sql += QStringLiteral(" and r.raised>=") + SqlDate(filter.from);
    if (filter.to.isValid())
        sql += QStringLiteral(" and r.raised<") + SqlDate(filter.to.addDays(1));
    sql += QStringLiteral(" order by r.id desc");
    if (filter.limit > 0)
        sql += QStringLiteral(" limit ") + QString::number(filter.limit);
    return sql;
}

QList<Alert> ReadAlerts(Database &db, const AlertFilter &filter)
{
    QSqlQuery q = db.newQuery();
    db.OpenSql(q, AlertsQuery(filter), true);
    QList<Alert> list;
    while (q.next()) {
        Alert a;
        a.id = q.value(0).toLongLong();
        a.raised = q.value(1).toDateTime();
        a.severity = q.value(2).toInt();
        a.title = q.value(3).toString();
        a.text = q.value(4).toString();
        a.rule = q.value(5).toLongLong();
        a.budget = q.value(6).toLongLong();
        a.ext = q.value(7).toInt();
        a.calls = q.value(8).toInt();
        a.money = q.value(9).toDouble();
        a.recipients = q.value(10).toString();
        a.mail = q.value(11).toInt();
        a.acknowledged = q.value(12).toInt() != 0;
        a.acknowledgedBy = q.value(13).toString();
        a.acknowledgedAt = q.value(14).toDateTime();
        list << a;
    }
    return list;
}

qint64 UnacknowledgedAlertCount(Database &db)
{
    return db.SelectInt(QStringLiteral("select count(*) from alert_raised where acked=0"));
}

QString AlertCallsQuery(qint64 alertId)
{
    return QStringLiteral("select ph.id_phone, ph.ats_DateTime, ph.IntNumb, ph.LineNumb, ph.CallNumb, ph.Direction, "
                          "ph.SpeakTimeSec, ph.ring_money from alert_call c join ats_phone ph on "
                          "ph.id_phone=c.id_phone where c.id_alert=") +
           QString::number(alertId) + QStringLiteral(" order by ph.ats_DateTime, ph.id_phone");
}

void AcknowledgeAlert(Database &db, UserRight right, qint64 alertId, const QString &user)
{
    RequireAdministrator(right);
    db.ExecSql(QStringLiteral("update alert_raised set acked=1, acked_by=") + SqlQuote(user.left(60)) +
               QStringLiteral(", acked_at=now() where acked=0 and id=") + QString::number(alertId));
}

} // namespace alerts
