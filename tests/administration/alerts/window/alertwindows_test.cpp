// The rules window and the alert list, offscreen: a rule typed into the form is stored
// with the values shown, a bad one is refused with the core's text, anybody but an
// administrator changes nothing; an alert chosen in the list is acknowledged.
#include "administration/admin/core/login.h"
#include "administration/alerts/core/alertevaluation.h"
#include "administration/alerts/core/alertlist.h"
#include "administration/alerts/window/alertlistwindow.h"
#include "administration/alerts/window/alertruleswindow.h"
#include "support/messagerecorder.h"
#include "support/ratingdata.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>

namespace alerts {

class AlertWindows : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        for (const char *table :
             {"ats_phone", "ats_cdr", "alert_rule", "alert_budget", "alert_raised", "alert_call", "ats_people"})
            db().ExecSql(QStringLiteral("delete from ") + QString::fromLatin1(table));
        db().ExecSql(QStringLiteral("update alert_state set last_phone=0"));
        admin::CurrentUserName = QStringLiteral("Админ");
        admin::CurrentUserIsAdmin = true;
    }
    void TearDown() override
    {
        admin::CurrentUserName.clear();
        admin::CurrentUserIsAdmin = false;
    }
};

TEST_F(AlertWindows, RulesFormStoresWhatItShowsAndRefusesBadValues)
{
    MessageRecorder boxes;
    TfrmAlertRules window(db());
    AlertRule rule;
    rule.name = QStringLiteral("Ночью за границу");
    rule.prefix = QStringLiteral("810");
    rule.timeFrom = QTime(22, 0);
    rule.timeTo = QTime(6, 30);
    rule.days = 1 | 2 | 4 | kHolidayBit;
    rule.minSec = 60;
    rule.minCost = 2.5;
    rule.line = QStringLiteral("7");
    rule.ext = 105;
    rule.severity = int(Severity::Critical);
    rule.calls = int(CallKind::All);
    rule.recipients = QStringLiteral("admin@example.org");
    window.setFormRule(rule);
    ASSERT_TRUE(window.saveRule()) << boxes.lastText().toStdString();
    EXPECT_TRUE(boxes.shown.isEmpty());
    ASSERT_EQ(window.ruleList()->rowCount(), 1);
    EXPECT_EQ(window.ruleList()->item(0, 0)->text(), rule.name);
    const QList<AlertRule> stored = ReadRules(db());
    ASSERT_EQ(stored.size(), 1);
    AlertRule expected = rule;
    expected.id = stored[0].id;
    const AlertRule &s = stored[0];
    EXPECT_EQ(std::tie(s.id, s.name, s.prefix, s.timeFrom, s.timeTo, s.days, s.minSec, s.minCost, s.line, s.ext,
                       s.severity, s.calls, s.recipients),
              std::tie(expected.id, expected.name, expected.prefix, expected.timeFrom, expected.timeTo, expected.days,
                       expected.minSec, expected.minCost, expected.line, expected.ext, expected.severity,
                       expected.calls, expected.recipients));

    // Choosing the rule in the list brings it into the form.
    window.newRule();
    window.ruleList()->selectRow(0);
    EXPECT_EQ(window.formRule().id, s.id);
    EXPECT_EQ(window.formRule().prefix, QStringLiteral("810"));

    // A bad value: the core's text in a box, nothing stored.
    AlertRule bad = window.formRule();
    bad.recipients = QStringLiteral("не адрес");
    window.setFormRule(bad);
    EXPECT_FALSE(window.saveRule());
    EXPECT_EQ(boxes.lastText().trimmed(), QStringLiteral("Неверный адрес почты: не"));
    EXPECT_EQ(ReadRules(db())[0].recipients, QStringLiteral("admin@example.org"));

    // Not an administrator: refused, nothing changed.
    admin::CurrentUserIsAdmin = false;
    AlertRule other = rule;
    other.id = 0;
    other.name = QStringLiteral("Другое");
    window.setFormRule(other);
    EXPECT_FALSE(window.saveRule());
    EXPECT_EQ(boxes.lastText().trimmed(), NotAdministratorText());
    EXPECT_EQ(ReadRules(db()).size(), 1);

    // A budget through its tab.
    admin::CurrentUserIsAdmin = true;
    db().ExecSql(QStringLiteral("insert into ats_people (name, ext) values (\"Петров\", 102)"));
    window.newBudget();
    Budget budget;
    budget.target = db().LastInsertId();
    budget.limit = 300;
    window.setFormBudget(budget);
    ASSERT_TRUE(window.saveBudget()) << boxes.lastText().toStdString();
    ASSERT_EQ(window.budgetList()->rowCount(), 1);
    EXPECT_EQ(window.budgetList()->item(0, 1)->text(), QStringLiteral("Петров"));
}

TEST_F(AlertWindows, ListShowsTheCallsAndAcknowledges)
{
    MessageRecorder boxes;
    AlertRule rule;
    rule.name = QStringLiteral("международные");
    rule.prefix = QStringLiteral("810");
    SaveRule(db(), UserRight::Administrator, rule);
    db().ExecSql(QStringLiteral("insert into ats_phone (ats_DateTime, IntNumb, CallNumb, SpeakTimeSec) values "
                                "(\"2026-12-14 03:00:00\", 105, \"8107001\", 600), (\"2026-12-14 03:05:00\", 105, "
                                "\"8107002\", 700), (\"2026-12-14 09:00:00\", 106, \"8107003\", 60)"));
    ASSERT_EQ(EvaluateAlerts(db()).raised.size(), 2);

    AlertStatusButton count(db(), nullptr, 3600000);
    count.refresh();
    EXPECT_EQ(count.text(), QStringLiteral("Оповещения: 2"));

    TfrmAlerts window(db());
    ASSERT_EQ(window.alertTable()->rowCount(), 2);
    // Opened on the newest alert, its calls shown.
    ASSERT_EQ(window.callTable()->rowCount(), 1);
    EXPECT_EQ(window.callTable()->item(0, 3)->text(), QStringLiteral("8107003"));
    window.alertTable()->selectRow(1); // the older: extension 105
    ASSERT_EQ(window.callTable()->rowCount(), 2);
    EXPECT_EQ(window.callTable()->item(0, 3)->text(), QStringLiteral("8107001"));
    EXPECT_EQ(window.callTable()->item(1, 3)->text(), QStringLiteral("8107002"));

    // Anybody else gets the box and acknowledges nothing.
    admin::CurrentUserIsAdmin = false;
    window.acknowledgeButton()->click();
    EXPECT_EQ(UnacknowledgedAlertCount(db()), 2);
    EXPECT_FALSE(boxes.shown.isEmpty());

    admin::CurrentUserIsAdmin = true;
    window.alertTable()->selectRow(1);
    window.acknowledgeButton()->click();
    EXPECT_EQ(UnacknowledgedAlertCount(db()), 1);
    ASSERT_EQ(window.alertTable()->rowCount(), 1); // only the open ones are shown
    EXPECT_EQ(window.alertTable()->item(0, 3)->text(), QStringLiteral("106"));
    window.openOnly()->setChecked(false);
    ASSERT_EQ(window.alertTable()->rowCount(), 2);
    EXPECT_TRUE(window.alertTable()->item(1, 7)->text().startsWith(QStringLiteral("Админ ")));
    count.refresh();
    EXPECT_EQ(count.text(), QStringLiteral("Оповещения: 1"));
}

} // namespace alerts
