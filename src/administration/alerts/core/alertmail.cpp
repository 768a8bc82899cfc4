#include "administration/alerts/core/alertmail.h"

#include "administration/alerts/core/alertlist.h"
#include "administration/alerts/core/alertrules.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"

#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace alerts {

namespace {

constexpr int kCallsInMail = 50;

} // namespace

MailMessage AlertMessage(Database &db, qint64 alertId)
{
    MailMessage m;
    QSqlQuery q = db.newQuery();
    db.OpenSql(q,
               QStringLiteral("select severity, title, text, recipients, cast(raised as char), calls from alert_raised "
                              "where id=") +
                   QString::number(alertId),
               true);
    if (!q.next())
        return m;
    const QString severity = SeverityText(q.value(0).toInt());
    m.to = RecipientList(q.value(3).toString());
    m.subject = QStringLiteral("Учёт звонков: ") + severity + QStringLiteral(" — ") + q.value(1).toString();
    m.body = q.value(1).toString() + QStringLiteral("\n") + q.value(2).toString() + QStringLiteral("\n\nВажность: ") +
             severity + QStringLiteral("\nОповещение № ") + QString::number(alertId) + QStringLiteral(" от ") +
             q.value(4).toString() + QStringLiteral("\n");
    const int calls = q.value(5).toInt();
    q.finish();
    if (calls > 0) {
        m.body += QStringLiteral("\nЗвонки (дата и время, внутренний, линия, номер, направление, секунд, сумма):\n");
        QSqlQuery c = db.newQuery();
        db.OpenSql(c, AlertCallsQuery(alertId) + QStringLiteral(" limit ") + QString::number(kCallsInMail), true);
        while (c.next())
            m.body +=
                QStringLiteral("%1  %2  %3  %4  %5  %6  %7\n")
                    .arg(c.value(1).toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), c.value(2).toString(),
                         c.value(3).toString(), c.value(4).toString(), c.value(5).toString(), c.value(6).toString(),
                         QString::number(c.value(7).toDouble(), 'f', 2));
        if (calls > kCallsInMail)
            m.body += QStringLiteral("... и ещё %1\n").arg(calls - kCallsInMail);
    }
    m.body += QStringLiteral("\nОповещения подтверждаются в программе: Сервис — Оповещения.\n");
    return m;
}

AlertMailRun SendAlertMail(Database &db, const MailTransport &transport, MailOutbox &outbox, const LogFile &log,
                           int limit)
{
    AlertMailRun run;
    QList<qint64> waiting;
    {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q,
                   QStringLiteral("select id from alert_raised where mail=%1 order by id limit %2")
                       .arg(int(MailWaiting))
                       .arg(limit),
                   true);
        while (q.next())
            waiting << q.value(0).toLongLong();
    }
    for (qint64 id : waiting) {
        const MailMessage message = AlertMessage(db, id);
        if (message.to.isEmpty()) {
            db.ExecSql(QStringLiteral("update alert_raised set mail=%1 where id=%2").arg(int(MailNone)).arg(id));
            continue;
        }
        const MailDelivery delivery = DeliverMail(transport, message, outbox, log);
        if (!delivery.sent && !delivery.queued) {
            ++run.failed;
            db.ExecSql(QStringLiteral("update alert_raised set mail_tries=mail_tries+1 where id=") +
                       QString::number(id));
            continue;
        }
        delivery.sent ? ++run.sent : ++run.kept;
        db.ExecSql(QStringLiteral("update alert_raised set mail=%1, mail_tries=mail_tries+1 where id=%2")
                       .arg(int(delivery.sent ? MailSent : MailKept))
                       .arg(id));
    }
    RetryOutbox(transport, outbox, log);
    return run;
}

AlertMailRun SendAlertMailBySettings(Database &db, const LogFile &log)
{
    if (db.SelectInt(QStringLiteral("select count(*) from alert_raised where mail=") +
                     QString::number(int(MailWaiting))) <= 0)
        return {};
    const LoadedMailSettings loaded = LoadMailSettings();
    if (!loaded.error.isEmpty()) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            log.tryDated(QStringLiteral(", Оповещения ждут отправки по почте: ") + loaded.error);
        return {};
    }
    MailOutbox outbox;
    return SendAlertMail(db, SmtpTransport(loaded.settings), outbox, log);
}

} // namespace alerts
