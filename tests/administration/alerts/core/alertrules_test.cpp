// Alert rules and budgets: bad values refused with the window's text, changes refused
// without the administrator's right, and what is stored read back the same.
#include "administration/alerts/core/alertrules.h"
#include "support/testdb.h"

#include <functional>

namespace alerts {

namespace {

AlertRule validRule()
{
    AlertRule r;
    r.name = QStringLiteral("Ночные международные");
    r.prefix = QStringLiteral("810");
    r.timeFrom = QTime(22, 0);
    r.timeTo = QTime(6, 0);
    r.recipients = QStringLiteral("admin@example.org; boss@example.org");
    return r;
}

} // namespace

TEST(AlertRuleValues, BadValuesAreRefusedWithAClearText)
{
    const struct {
        const char *what;
        std::function<void(AlertRule &)> change;
        const char *problem;
    } cases[] = {
        {"no name", [](AlertRule &r) { r.name = QStringLiteral("  "); }, "Не задано название правила"},
        {"letters in the prefix", [](AlertRule &r) { r.prefix = QStringLiteral("81a"); },
         "Префикс номера может содержать только цифры, +, * и #: 81a"},
        {"no day", [](AlertRule &r) { r.days = 0; }, "Не выбран ни один день"},
        {"negative duration", [](AlertRule &r) { r.minSec = -1; }, "Длительность не может быть отрицательной"},
        {"negative cost", [](AlertRule &r) { r.minCost = -0.5; }, "Стоимость не может быть отрицательной"},
        {"window too long", [](AlertRule &r) { r.windowMin = 1441; },
         "Окно порога: от 1 до 1440 минут (0 — без порога)"},
        {"window without a limit", [](AlertRule &r) { r.windowMin = 10; },
         "Для порога задайте число звонков или сумму"},
        {"limit without a window", [](AlertRule &r) { r.maxCalls = 5; },
         "Число звонков и сумма порога задаются вместе с окном в минутах"},
        {"bad address", [](AlertRule &r) { r.recipients = QStringLiteral("admin@example.org, boss@"); },
         "Неверный адрес почты: boss@"},
        {"no condition",
         [](AlertRule &r) {
             r.prefix.clear();
             r.timeFrom = r.timeTo = QTime(0, 0);
         },
         "Правило без условий сработало бы на каждый звонок"},
        {"severity", [](AlertRule &r) { r.severity = 3; }, "Неверная важность правила"},
        {"long name", [](AlertRule &r) { r.name = QString(101, QLatin1Char('x')); }, "Название: не длиннее 100 знаков"},
    };
    EXPECT_EQ(RuleProblem(validRule()), QString());
    for (const auto &c : cases) {
        AlertRule r = validRule();
        c.change(r);
        EXPECT_EQ(RuleProblem(r), QString::fromUtf8(c.problem)) << c.what;
    }
    // A threshold needs no other condition.
    AlertRule threshold;
    threshold.name = QStringLiteral("Всплеск");
    threshold.windowMin = 10;
    threshold.maxCalls = 20;
    EXPECT_EQ(RuleProblem(threshold), QString());
}

class AlertRuleStore : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        db().ExecSql(QStringLiteral("delete from alert_rule"));
        db().ExecSql(QStringLiteral("delete from alert_budget"));
    }
};

TEST_F(AlertRuleStore, StoredRuleReadsBackAndUserTextStaysText)
{
    AlertRule r = validRule();
    r.name = QStringLiteral("Кавычки \" и \\ ' %");
    r.direction = QStringLiteral("Меж\"дународ");
    r.days = 32 | 64 | kHolidayBit;
    r.minCost = 12.5;
    r.line = QStringLiteral("7");
    r.ext = 105;
    r.severity = int(Severity::Critical);
    SaveRule(db(), UserRight::Administrator, r);
    ASSERT_GT(r.id, 0);
    const QList<AlertRule> read = ReadRules(db());
    ASSERT_EQ(read.size(), 1);
    const AlertRule &b = read[0];
    EXPECT_EQ(b.name, r.name);
    EXPECT_EQ(b.direction, r.direction);
    EXPECT_EQ(b.timeFrom, QTime(22, 0));
    EXPECT_EQ(b.timeTo, QTime(6, 0));
    EXPECT_EQ(b.days, r.days);
    EXPECT_EQ(b.minCost, 12.5);
    EXPECT_EQ(b.severity, int(Severity::Critical));
    EXPECT_EQ(b.recipients, QStringLiteral("admin@example.org, boss@example.org"));
    // The condition runs on the server as it is.
    EXPECT_GE(db().SelectInt(QStringLiteral("select count(*) from ats_phone ph where ") + RuleCallCondition(b, {})), 0);

    r.enabled = false;
    SaveRule(db(), UserRight::Administrator, r);
    EXPECT_TRUE(ReadRules(db(), true).isEmpty());
}

TEST_F(AlertRuleStore, ChangesNeedTheAdministrator)
{
    AlertRule r = validRule();
    EXPECT_THROW(SaveRule(db(), UserRight::User, r), NotAdministrator);
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from alert_rule")), 0);
    SaveRule(db(), UserRight::Administrator, r);
    EXPECT_THROW(DeleteRule(db(), UserRight::User, r.id), NotAdministrator);
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from alert_rule")), 1);
    AlertRule bad = validRule();
    bad.prefix = QStringLiteral("x");
    try {
        SaveRule(db(), UserRight::Administrator, bad);
        ADD_FAILURE() << "a bad rule was stored";
    } catch (const AppError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Префикс номера может содержать только цифры, +, * и #: x"));
    }
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from alert_rule")), 1);

    Budget budget;
    budget.target = 3;
    budget.limit = 100;
    EXPECT_THROW(SaveBudget(db(), UserRight::User, budget), NotAdministrator);
    SaveBudget(db(), UserRight::Administrator, budget);
    EXPECT_THROW(DeleteBudget(db(), UserRight::User, budget.id), NotAdministrator);
    Budget twice = budget;
    twice.id = 0;
    EXPECT_THROW(SaveBudget(db(), UserRight::Administrator, twice), AppError);
    Budget zero = budget;
    zero.limit = 0;
    EXPECT_EQ(BudgetProblem(zero), QStringLiteral("Месячный лимит должен быть больше нуля"));
    DeleteRule(db(), UserRight::Administrator, r.id);
    DeleteBudget(db(), UserRight::Administrator, budget.id);
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from alert_rule")), 0);
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from alert_budget")), 0);
}

} // namespace alerts
