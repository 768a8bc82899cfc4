// The mail of raised alerts: to the rule's recipients with the alert in the subject and
// its calls in the body; a failure is logged and kept in the outbox, sent by a later run.
#include "administration/alerts/core/alertevaluation.h"
#include "administration/alerts/core/alertmail.h"
#include "administration/alerts/core/alertrules.h"
#include "administration/rating/core/callimport.h"
#include "administration/rating/core/jobend.h"
#include "shared/core/apphome.h"
#include "shared/core/inifile.h"
#include "support/ratingdata.h"
#include "support/testdb.h"

#include <QTemporaryDir>
#include <QThreadPool>

namespace alerts {

class AlertMail : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        for (const char *table : {"ats_phone", "alert_rule", "alert_raised", "alert_call"})
            db().ExecSql(QStringLiteral("delete from ") + QString::fromLatin1(table));
        db().ExecSql(QStringLiteral("update alert_state set last_phone=0"));
        tdb().clearLog();
    }
    static void rule(const QString &name, const QString &prefix, const QString &recipients)
    {
        AlertRule r;
        r.name = name;
        r.prefix = prefix;
        r.severity = int(Severity::Critical);
        r.recipients = recipients;
        SaveRule(db(), UserRight::Administrator, r);
    }
    static QStringList mailStates()
    {
        return RowTexts(db(), QStringLiteral("select concat(title, \":\", mail) from alert_raised order by id"));
    }
};

TEST_F(AlertMail, SentToTheRecipientsAndKeptWhenTheServerFails)
{
    rule(QStringLiteral("Ночная Турция"), QStringLiteral("81090"),
         QStringLiteral("admin@example.org; sec@example.org"));
    rule(QStringLiteral("Без почты"), QStringLiteral("8017"), QString());
    db().ExecSql(QStringLiteral("insert into ats_phone (ats_DateTime, IntNumb, LineNumb, CallNumb, Direction, "
                                "SpeakTimeSec, ring_money) values (\"2026-12-17 03:01:00\", 105, \"3\", "
                                "\"810905551234\", \"Турция\", 1200, 340.5), (\"2026-12-17 03:30:00\", 105, \"3\", "
                                "\"810905551235\", \"Турция\", 600, 170), (\"2026-12-17 09:00:00\", 101, \"1\", "
                                "\"80171234567\", \"Минск\", 60, 1)"));
    ASSERT_EQ(EvaluateAlerts(db()).raised.size(), 2);
    EXPECT_EQ(mailStates(), (QStringList{QStringLiteral("Ночная Турция:1"), QStringLiteral("Без почты:0")}));

    QTemporaryDir folder;
    MailOutbox outbox(folder.path());
    QList<MailMessage> delivered;
    bool serverUp = false;
    const MailTransport transport = [&](const MailMessage &m) {
        MailResult r;
        if (!serverUp) {
            r.error = QStringLiteral("Нет соединения с почтовым сервером");
            return r;
        }
        delivered << m;
        r.ok = true;
        return r;
    };
    // The server is down: the message is kept and the failure logged; nothing is lost.
    AlertMailRun run = SendAlertMail(db(), transport, outbox, db().log());
    EXPECT_EQ(run.kept, 1);
    EXPECT_EQ(mailStates(), (QStringList{QStringLiteral("Ночная Турция:3"), QStringLiteral("Без почты:0")}));
    EXPECT_EQ(outbox.entries().size(), 1);
    EXPECT_EQ(tdb().logLines().filter(QStringLiteral("не отправлено: Нет соединения с почтовым сервером")).size(), 1);
    // A second run does not send it twice from the database; the outbox holds it.
    EXPECT_EQ(SendAlertMail(db(), transport, outbox, db().log()).kept, 0);

    // The server is back: the outbox's run sends it (when due).
    serverUp = true;
    const OutboxRun retry = RetryOutbox(transport, outbox, db().log(), QDateTime::currentDateTime(), true);
    EXPECT_EQ(retry.sent, 1);
    EXPECT_TRUE(outbox.entries().isEmpty());
    ASSERT_EQ(delivered.size(), 1);
    const MailMessage &m = delivered[0];
    EXPECT_EQ(m.to, (QStringList{QStringLiteral("admin@example.org"), QStringLiteral("sec@example.org")}));
    EXPECT_EQ(m.subject, QStringLiteral("Учёт звонков: Критично — Ночная Турция"));
    EXPECT_TRUE(m.body.contains(QStringLiteral("17.12.2026 03:01:00  105  3  810905551234  Турция  1200  340.50")))
        << m.body.toStdString();
    EXPECT_TRUE(m.body.contains(QStringLiteral("810905551235"))) << m.body.toStdString();

    // A new alert with the server up is sent at once and marked so.
    db().ExecSql(QStringLiteral("insert into ats_phone (ats_DateTime, IntNumb, CallNumb) values (\"2026-12-18 "
                                "03:00:00\", 106, \"810901111111\")"));
    ASSERT_EQ(EvaluateAlerts(db()).raised.size(), 1);
    run = SendAlertMail(db(), transport, outbox, db().log());
    EXPECT_EQ(run.sent, 1);
    EXPECT_EQ(delivered.size(), 2);
    EXPECT_EQ(mailStates().last(), QStringLiteral("Ночная Турция:2"));
}

// The window program's way: after the import the mail goes from a worker thread on a
// connection of its own; a server that refuses leaves the message kept for a retry.
TEST_F(AlertMail, AfterTheWindowsImportTheMailGoesFromAWorker)
{
    const QString before = GetAppDir();
    apphome::set(tdb().home());
    IniFile mail(SettingsFilePath(QStringLiteral("mail.ini")));
    ASSERT_TRUE(
        mail.writeValues(QStringLiteral("Mail"), {{QStringLiteral("Host"), QStringLiteral("127.0.0.1")},
                                                  {QStringLiteral("Port"), QStringLiteral("1")},
                                                  {QStringLiteral("Security"), QStringLiteral("none")},
                                                  {QStringLiteral("Sender"), QStringLiteral("calls@example.org")},
                                                  {QStringLiteral("Timeout"), QStringLiteral("10")}}));
    rule(QStringLiteral("Международные"), QStringLiteral("810"), QStringLiteral("admin@example.org"));
    RawRow call;
    call.callNumb = QStringLiteral("810905551234");
    AddRaw(db(), call);
    EvaluateAfterJobs(AlertMailing::Background);
    ASSERT_FALSE(rating::RunImport(db(), {}).failed);
    QThreadPool::globalInstance()->waitForDone();
    rating::SetJobEndHandler({});
    EXPECT_EQ(mailStates(), QStringList{QStringLiteral("Международные:3")});
    EXPECT_EQ(MailOutbox().entries().size(), 1);
    EXPECT_EQ(tdb().logLines().filter(QStringLiteral("Почта: письмо")).size(), 1)
        << tdb().logLines().join(QLatin1Char('\n')).toStdString();
    apphome::set(before);
}

} // namespace alerts
