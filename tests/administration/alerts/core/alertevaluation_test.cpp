// The evaluation of alert rules and budgets over the calls of two imports and the rating
// runs after them: each alert raised once, with the calls that raised it.
#include "administration/alerts/core/alertevaluation.h"
#include "administration/alerts/core/alertlist.h"
#include "administration/alerts/core/alertrules.h"
#include "administration/rating/core/callimport.h"
#include "administration/rating/core/jobend.h"
#include "administration/rating/core/ratingrun.h"
#include "shared/core/schema.h"
#include "support/ratingdata.h"
#include "support/testdb.h"

#include <QSqlQuery>

namespace alerts {

namespace {

constexpr int kMon = 1, kSat = 32, kSun = 64;

struct RuleCase {
    const char *name;
    AlertRule rule;
    // The calls (dialled numbers) of each alert the rule must have raised, alerts by their first call.
    QStringList alerts;
};

AlertRule ruleOf(std::function<void(AlertRule &)> set)
{
    AlertRule r;
    r.recipients = QStringLiteral("admin@example.org");
    set(r);
    return r;
}

std::vector<RuleCase> ruleCases()
{
    return {
        {"prefix", ruleOf([](AlertRule &r) { r.prefix = QStringLiteral("8107"); }), {"81070001"}},
        {"night_over_midnight",
         ruleOf([](AlertRule &r) {
             r.timeFrom = QTime(23, 0);
             r.timeTo = QTime(3, 0);
         }),
         {"80170004,80170005"}},
        {"weekend_or_holiday",
         ruleOf([](AlertRule &r) { r.days = kSat | kSun | kHolidayBit; }),
         {"80170003", "80170006"}},
        {"monday_no_holiday",
         ruleOf([](AlertRule &r) {
             r.days = kMon;
             r.ext = 104;
         }),
         {"80170005"}},
        {"cost", ruleOf([](AlertRule &r) { r.minCost = 20; }), {"80170002", "80170007"}},
        {"duration", ruleOf([](AlertRule &r) { r.minSec = 1800; }), {"80170002", "80170007"}},
        {"line", ruleOf([](AlertRule &r) { r.line = QStringLiteral("9"); }), {"80170008"}},
        {"direction", ruleOf([](AlertRule &r) { r.direction = QStringLiteral("ждународ"); }), {"81070001"}},
        {"threshold_10_minutes_per_extension",
         ruleOf([](AlertRule &r) {
             r.prefix = QStringLiteral("8109");
             r.windowMin = 10;
             r.maxCalls = 3;
         }),
         {"81090001,81090002,81090003,81090004,81090005"}},
        {"threshold_all_extensions",
         ruleOf([](AlertRule &r) {
             r.prefix = QStringLiteral("8109");
             r.windowMin = 10;
             r.maxCalls = 6;
             r.perExt = false;
         }),
         {"81090001,81090002,81090003,81090004,81090005,81090011,81090012"}},
        {"threshold_money",
         ruleOf([](AlertRule &r) {
             r.prefix = QStringLiteral("8109");
             r.windowMin = 10;
             r.maxMoney = 9;
         }),
         {"81090001,81090002,81090003,81090004,81090005"}},
        {"disabled",
         ruleOf([](AlertRule &r) {
             r.prefix = QStringLiteral("8");
             r.enabled = false;
         }),
         {}},
    };
}

} // namespace

class AlertEvaluation : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        for (const char *table : {"ats_phone", "ats_cdr", "phonemask", "ats_people", "holidays", "alert_rule",
                                  "alert_budget", "alert_raised", "alert_call"})
            db().ExecSql(QStringLiteral("delete from ") + QString::fromLatin1(table));
        db().ExecSql(QStringLiteral("update alert_state set last_phone=0"));
        tdb().clearLog();
        EvaluateAfterJobs();
    }
    void TearDown() override { rating::SetJobEndHandler({}); }

    static void raw(const char *at, int ext, const char *number, int seconds, const char *line = "5",
                    const char *incoming = "")
    {
        RawRow r;
        r.dateTime = QString::fromLatin1(at);
        r.intNumb = ext;
        r.callNumb = QString::fromLatin1(number);
        r.seconds = seconds;
        r.lineNumb = QString::fromLatin1(line);
        r.incoming = QString::fromLatin1(incoming);
        AddRaw(db(), r);
    }
    static void importAndRate()
    {
        rating::ImportOptions import;
        ASSERT_FALSE(rating::RunImport(db(), import).failed);
        rate();
    }
    static void rate()
    {
        rating::RatingOptions options;
        options.from = QDate(2026, 12, 1);
        options.to = QDate(2026, 12, 31);
        rating::RunRating(db(), UserRight::Administrator, options);
    }
    // Each alert of the rule as the numbers of its calls.
    static QStringList alertsOf(qint64 rule)
    {
        return RowTexts(db(),
                        QStringLiteral("select group_concat(ph.CallNumb order by ph.CallNumb) from alert_raised r "
                                       "join alert_call c on c.id_alert=r.id join ats_phone ph on "
                                       "ph.id_phone=c.id_phone where r.id_rule=%1 group by r.id order by "
                                       "min(ph.CallNumb)")
                            .arg(rule));
    }
};

// A table of rules over two imports, each rated, and a rating again of the whole month:
// every rule raised once for its calls, and the budget once at 80 % and once at 100 %.
TEST_F(AlertEvaluation, EachRuleRaisesOnceAcrossImportsAndRatings)
{
    for (const char *mask : {"8107", "8017", "8109"}) {
        CodeRow code;
        code.mask = QString::fromLatin1(mask);
        code.costDay = code.costNight = 1;
        code.formula = QStringLiteral("cena*sec/60");
        code.direction = QString::fromLatin1(mask) == QLatin1String("8107") ? QStringLiteral("Международная")
                                                                            : QStringLiteral("Минск");
        AddCode(db(), code);
    }
    db().ExecSql(QStringLiteral("insert into holidays (data_hol) values (\"2026-12-16\")"));
    db().ExecSql(QStringLiteral("insert into ats_people (name, ext) values (\"Иванов\", 101)"));
    const qint64 employee = db().LastInsertId();

    std::vector<RuleCase> cases = ruleCases();
    for (RuleCase &c : cases) {
        c.rule.name = QString::fromLatin1(c.name);
        SaveRule(db(), UserRight::Administrator, c.rule);
    }
    Budget budget;
    budget.target = employee;
    budget.limit = 50;
    budget.recipients = QStringLiteral("boss@example.org");
    SaveBudget(db(), UserRight::Administrator, budget);

    // The first import: 2026-12-14 is a Monday, the 16th a holiday, the 19th a Saturday.
    raw("2026-12-14 12:00:00", 101, "81070001", 60);
    raw("2026-12-14 12:10:00", 102, "80170002", 1900);
    raw("2026-12-19 10:00:00", 103, "80170003", 30);
    raw("2026-12-15 02:30:00", 104, "80170004", 60);
    raw("2026-12-14 23:30:00", 104, "80170005", 60);
    raw("2026-12-16 12:00:00", 106, "80170006", 30);
    raw("2026-12-14 14:00:00", 101, "80170007", 2400);
    raw("2026-12-18 12:00:00", 109, "80170008", 30, "9");
    raw("2026-12-14 12:30:00", 101, "81070009", 60, "5", "1"); // incoming
    raw("2026-12-17 03:00:00", 105, "81090001", 120);          // a burst begins
    raw("2026-12-17 03:02:00", 105, "81090002", 120);
    raw("2026-12-17 03:04:00", 105, "81090003", 120);
    importAndRate();
    EXPECT_EQ(RowTexts(db(), QStringLiteral("select title from alert_raised where id_budget<>0")),
              QStringList{QStringLiteral("Бюджет 80 %: сотрудник Иванов")});

    // The second: the burst goes on, another extension joins it, the employee goes over.
    raw("2026-12-17 03:06:00", 105, "81090004", 120);
    raw("2026-12-17 03:08:00", 105, "81090005", 120);
    raw("2026-12-17 03:05:00", 107, "81090011", 60);
    raw("2026-12-17 03:07:00", 107, "81090012", 60);
    raw("2026-12-15 12:00:00", 101, "80170010", 600);
    importAndRate();
    const qint64 afterSecond = db().SelectInt(QStringLiteral("select count(*) from alert_raised"));
    rate();
    EvaluateAlerts(db(), EvaluationScope{true, QDate(2026, 12, 1), QDate(2026, 12, 31)});
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from alert_raised")), afterSecond);

    for (const RuleCase &c : cases)
        EXPECT_EQ(alertsOf(c.rule.id), c.alerts) << c.name;
    EXPECT_EQ(RowTexts(db(), QStringLiteral("select concat(title, \" | \", text, \" | \", severity) from alert_raised "
                                            "where id_budget<>0 order by id")),
              (QStringList{
                  QStringLiteral("Бюджет 80 %: сотрудник Иванов | Расходы за 12.2026: 41.00 из 50.00 (82 %) | 1"),
                  QStringLiteral("Бюджет 100 %: сотрудник Иванов | Расходы за 12.2026: 51.00 из 50.00 (102 %) | 2")}));
    // Each alert is in the log once.
    const QStringList log = tdb().logLines();
    EXPECT_EQ(log.filter(QStringLiteral("Оповещение (")).size(), afterSecond)
        << log.join(QLatin1Char('\n')).toStdString();
    // The money of a rule's alert is that of its calls now, after the rating.
    for (const Alert &a : ReadAlerts(db()))
        if (a.rule == cases[8].rule.id) {
            EXPECT_EQ(QStringLiteral("%1/%2").arg(a.calls).arg(a.money), QStringLiteral("5/10"));
        }
}

// The mark: calls written before an evaluation are not looked at again, and a database
// upgraded with calls in it starts after them.
TEST_F(AlertEvaluation, NewCallsOnlyAfterTheMark)
{
    rating::SetJobEndHandler({});
    AlertRule rule = ruleOf([](AlertRule &r) {
        r.name = QStringLiteral("все на 8");
        r.prefix = QStringLiteral("8");
    });
    SaveRule(db(), UserRight::Administrator, rule);
    raw("2026-12-14 12:00:00", 101, "81070001", 60);
    ASSERT_FALSE(rating::RunImport(db(), {}).failed);
    EXPECT_EQ(EvaluateAlerts(db()).raised.size(), 1);
    // Looked at: a rule added afterwards does not see the call among the new ones.
    AlertRule later = ruleOf([](AlertRule &r) {
        r.name = QStringLiteral("позже");
        r.prefix = QStringLiteral("81");
    });
    SaveRule(db(), UserRight::Administrator, later);
    EXPECT_TRUE(EvaluateAlerts(db()).raised.isEmpty());
    raw("2026-12-14 12:05:00", 101, "81070002", 60);
    ASSERT_FALSE(rating::RunImport(db(), {}).failed);
    const EvaluationResult second = EvaluateAlerts(db());
    EXPECT_EQ(second.raised.size(), 2);
    EXPECT_EQ(second.lastPhone, db().SelectInt(QStringLiteral("select max(id_phone) from ats_phone")));

    db().ExecSql(QStringLiteral("drop table alert_state"));
    ASSERT_TRUE(schema::UpgradeAtStart(db()));
    EXPECT_EQ(db().SelectInt(QStringLiteral("select last_phone from alert_state")), second.lastPhone);
}

// Calls that come with the PBX's money: each import adds their money to the month the
// budget had summed, and the warnings come once each as the department crosses them.
TEST_F(AlertEvaluation, ImportsWithMoneyAddToTheMonth)
{
    rating::SetJobEndHandler({});
    db().ExecSql(QStringLiteral("delete from ats_departm"));
    db().ExecSql(QStringLiteral("delete from alert_budget_month"));
    db().ExecSql(QStringLiteral("insert into ats_departm (name) values (\"Продажи\")"));
    const qint64 sales = db().LastInsertId();
    db().ExecSql(QStringLiteral("insert into ats_people (name, ext, departm) values (\"Петров\", 201, %1), "
                                "(\"Сидоров\", 202, %1)")
                     .arg(sales));
    Budget budget;
    budget.kind = int(BudgetKind::Department);
    budget.target = sales;
    budget.limit = 50;
    SaveBudget(db(), UserRight::Administrator, budget);
    const struct {
        std::vector<std::pair<int, double>> calls; // extension, money
        QStringList levels;                        // the warnings raised so far
    } steps[] = {
        {{{201, 20}, {202, 10}}, {}},
        {{{201, 15}}, {QStringLiteral("80")}},
        {{{202, 4.99}, {203, 100}}, {QStringLiteral("80")}}, // 203 is nobody of the department
        {{{201, 0.01}}, {QStringLiteral("80"), QStringLiteral("100")}},
        {{}, {QStringLiteral("80"), QStringLiteral("100")}},
    };
    int minute = 0;
    for (const auto &step : steps) {
        for (const auto &[ext, money] : step.calls) {
            RawRow r;
            r.dateTime = QStringLiteral("2026-12-14 10:%1:00").arg(minute++, 2, 10, QLatin1Char('0'));
            r.intNumb = ext;
            r.money = money;
            AddRaw(db(), r);
        }
        ASSERT_FALSE(rating::RunImport(db(), {}).failed);
        EvaluateAlerts(db());
        EXPECT_EQ(RowTexts(db(), QStringLiteral("select substring_index(once_key, \":\", -1) from alert_raised where "
                                                "id_budget=%1 order by id")
                                     .arg(budget.id)),
                  step.levels)
            << minute;
    }
    EXPECT_EQ(db().SelectText(QStringLiteral("select spent from alert_budget_month where id_budget=") +
                              QString::number(budget.id)),
              QStringLiteral("50"));
}

// The alerts of the list and their acknowledgement, for an administrator only.
TEST_F(AlertEvaluation, ListAndAcknowledge)
{
    AlertRule rule = ruleOf([](AlertRule &r) {
        r.name = QStringLiteral("международные");
        r.prefix = QStringLiteral("810");
        r.severity = int(Severity::Critical);
    });
    SaveRule(db(), UserRight::Administrator, rule);
    raw("2026-12-14 12:00:00", 101, "81070001", 60);
    raw("2026-12-14 12:01:00", 101, "81070002", 60);
    raw("2026-12-14 12:01:00", 102, "81070003", 60);
    ASSERT_FALSE(rating::RunImport(db(), {}).failed); // the job's end evaluates
    EXPECT_EQ(UnacknowledgedAlertCount(db()), 2);
    const QList<Alert> list = ReadAlerts(db());
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].ext, 101);
    EXPECT_EQ(list[1].calls, 2);
    EXPECT_EQ(list[1].title, QStringLiteral("международные"));
    EXPECT_EQ(list[1].severity, int(Severity::Critical));
    EXPECT_EQ(list[1].mail, 1);
    EXPECT_EQ(RowTexts(db(), AlertCallsQuery(list[1].id)).size(), 2);

    EXPECT_THROW(AcknowledgeAlert(db(), UserRight::User, list[1].id, QStringLiteral("user")), NotAdministrator);
    EXPECT_EQ(UnacknowledgedAlertCount(db()), 2);
    AcknowledgeAlert(db(), UserRight::Administrator, list[1].id, QStringLiteral("Админ"));
    EXPECT_EQ(UnacknowledgedAlertCount(db()), 1);
    AlertFilter open;
    open.unacknowledgedOnly = true;
    const QList<Alert> rest = ReadAlerts(db(), open);
    ASSERT_EQ(rest.size(), 1);
    EXPECT_EQ(rest[0].ext, 102);
    const QList<Alert> all = ReadAlerts(db());
    EXPECT_TRUE(all[1].acknowledged);
    EXPECT_EQ(all[1].acknowledgedBy, QStringLiteral("Админ"));
}

} // namespace alerts
