#pragma once

// Alert rules and monthly budgets: what they hold, the checks of their values, the
// statements that read and change them (administrators only) and the condition by which
// a rule picks calls.

#include "shared/core/userright.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

class Database;

namespace alerts {

enum class Severity { Information = 0, Warning = 1, Critical = 2 };
// "Информация", "Предупреждение", "Критично".
QString SeverityText(int severity);

// Which calls a rule looks at.
enum class CallKind { Outgoing = 0, Incoming = 1, All = 2 };

// The day bits of AlertRule::days: Monday 1, Tuesday 2 ... Sunday 64; holidays 128 (a
// holiday of the holiday table counts as a holiday whatever its weekday).
inline constexpr int kHolidayBit = 128;
inline constexpr int kEveryDay = 255;

// One rule (alert_rule). A condition left empty or zero is not applied. With windowMin a
// threshold: more than maxCalls calls (when not 0) or more than maxMoney money (when not
// 0) among the calls the conditions pick, within windowMin minutes, from one extension
// (perExt) or from all.
struct AlertRule {
    qint64 id = 0; // 0: not stored yet
    QString name;
    bool enabled = true;
    int severity = int(Severity::Warning);
    int calls = int(CallKind::Outgoing);
    QString prefix;                                     // the dialled number begins with it
    QString direction;                                  // the rated direction contains it
    QTime timeFrom = QTime(0, 0), timeTo = QTime(0, 0); // equal: every time of day
    int days = kEveryDay;
    int minSec = 0;
    double minCost = 0;
    QString line;
    int ext = 0;
    int windowMin = 0;
    int maxCalls = 0;
    double maxMoney = 0;
    bool perExt = true;
    QString recipients; // e-mail addresses separated by commas or semicolons

    bool isThreshold() const { return windowMin > 0; }
};

// The addresses of a recipients text (separated by commas, semicolons or spaces).
QStringList RecipientList(const QString &recipients);

// What is wrong with the rule's values, as the window shows it; empty when nothing is.
QString RuleProblem(const AlertRule &rule);

// The SQL condition (on ats_phone ph) of the calls the rule's conditions pick.
// holidays: the SqlDate texts of the dates among the calls looked at that are holidays.
QString RuleCallCondition(const AlertRule &rule, const QStringList &holidays);

QString RulesQuery();                       // every rule, by name
QString RuleSaveSql(const AlertRule &rule); // insert (id 0) or update
QString RuleDeleteSql(qint64 id);
QList<AlertRule> ReadRules(Database &db, bool enabledOnly = false);
// Stores the rule (a new one gets its id). Raises NotAdministrator for anybody but an
// administrator and AppError with RuleProblem's text for a faulty rule; nothing is changed then.
void SaveRule(Database &db, UserRight right, AlertRule &rule);
// Removes the rule; the alerts it raised stay.
void DeleteRule(Database &db, UserRight right, qint64 id);

enum class BudgetKind { Employee = 0, Department = 1 };

// A monthly budget (alert_budget): warnings at 80 % and 100 % of the limit by the money of
// the month's outgoing calls of the employee or department.
struct Budget {
    qint64 id = 0;
    int kind = int(BudgetKind::Employee);
    qint64 target = 0; // ats_people.id_people or ats_departm.id_dep
    double limit = 0;
    QString recipients;
    QString targetName; // read with the budget (not stored)
};

QString BudgetProblem(const Budget &budget);
QList<Budget> ReadBudgets(Database &db);
// Whom a budget of the kind may be set for, in name order: an employee's id and "name (ext)",
// or a department's id and name.
struct BudgetTarget {
    qint64 id = 0;
    QString name;
};
QList<BudgetTarget> ReadBudgetTargets(Database &db, int kind);
void SaveBudget(Database &db, UserRight right, Budget &budget);
void DeleteBudget(Database &db, UserRight right, qint64 id);

} // namespace alerts
