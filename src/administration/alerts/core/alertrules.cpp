#include "administration/alerts/core/alertrules.h"

#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/mailsender.h"
#include "shared/core/sqltext.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

namespace alerts {

namespace {

const QString kRuleColumns = QStringLiteral(
    "id, name, enabled, severity, calls, prefix, direction, cast(time_from as char), cast(time_to as char), days, "
    "min_sec, min_cost, line, ext, window_min, max_calls, max_money, per_ext, recipients");

QString timeText(const QTime &t)
{
    return SqlQuote(t.toString(QStringLiteral("HH:mm:ss")));
}

QTime timeOf(const QVariant &v)
{
    const QTime t = QTime::fromString(v.toString().left(8), QStringLiteral("HH:mm:ss"));
    return t.isValid() ? t : QTime(0, 0);
}

QString tooLong(const QString &what, const QString &value, int width)
{
    return value.size() > width ? what + QStringLiteral(": не длиннее %1 знаков").arg(width) : QString();
}

QString recipientsProblem(const QString &recipients)
{
    if (recipients.size() > 500)
        return QStringLiteral("Получатели: не длиннее 500 знаков");
    for (const QString &address : RecipientList(recipients))
        if (!::IsMailAddress(address))
            return QStringLiteral("Неверный адрес почты: ") + address;
    return QString();
}

} // namespace

QString SeverityText(int severity)
{
    switch (severity) {
    case int(Severity::Information):
        return QStringLiteral("Информация");
    case int(Severity::Critical):
        return QStringLiteral("Критично");
    default:
        return QStringLiteral("Предупреждение");
    }
}

QStringList RecipientList(const QString &recipients)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    return recipients.split(separators, Qt::SkipEmptyParts);
}

QString RuleProblem(const AlertRule &rule)
{
    static const QRegularExpression dialled(QStringLiteral("^[0-9+*#]*$"));
    if (rule.name.trimmed().isEmpty())
        return QStringLiteral("Не задано название правила");
    for (const QString &problem :
         {tooLong(QStringLiteral("Название"), rule.name, 100), tooLong(QStringLiteral("Префикс"), rule.prefix, 25),
          tooLong(QStringLiteral("Направление"), rule.direction, 80), tooLong(QStringLiteral("Линия"), rule.line, 25)})
        if (!problem.isEmpty())
            return problem;
    if (rule.severity < int(Severity::Information) || rule.severity > int(Severity::Critical))
        return QStringLiteral("Неверная важность правила");
    if (rule.calls < int(CallKind::Outgoing) || rule.calls > int(CallKind::All))
        return QStringLiteral("Неверный вид звонков");
    if (!dialled.match(rule.prefix.trimmed()).hasMatch())
        return QStringLiteral("Префикс номера может содержать только цифры, +, * и #: ") + rule.prefix;
    if (!rule.timeFrom.isValid() || !rule.timeTo.isValid())
        return QStringLiteral("Неверное время суток");
    if ((rule.days & kEveryDay) == 0 || rule.days > kEveryDay || rule.days < 0)
        return QStringLiteral("Не выбран ни один день");
    if (rule.minSec < 0)
        return QStringLiteral("Длительность не может быть отрицательной");
    if (rule.minCost < 0)
        return QStringLiteral("Стоимость не может быть отрицательной");
    if (rule.ext < 0)
        return QStringLiteral("Неверный внутренний номер");
    if (rule.windowMin < 0 || rule.windowMin > 1440)
        return QStringLiteral("Окно порога: от 1 до 1440 минут (0 — без порога)");
    if (rule.maxCalls < 0 || rule.maxMoney < 0)
        return QStringLiteral("Порог не может быть отрицательным");
    if (rule.isThreshold() && rule.maxCalls == 0 && rule.maxMoney == 0)
        return QStringLiteral("Для порога задайте число звонков или сумму");
    if (!rule.isThreshold() && (rule.maxCalls > 0 || rule.maxMoney > 0))
        return QStringLiteral("Число звонков и сумма порога задаются вместе с окном в минутах");
    const bool anyCondition = !rule.prefix.trimmed().isEmpty() || !rule.direction.trimmed().isEmpty() ||
                              rule.timeFrom != rule.timeTo || (rule.days & kEveryDay) != kEveryDay || rule.minSec > 0 ||
                              rule.minCost > 0 || !rule.line.trimmed().isEmpty() || rule.ext > 0;
    if (!rule.isThreshold() && !anyCondition)
        return QStringLiteral("Правило без условий сработало бы на каждый звонок");
    return recipientsProblem(rule.recipients);
}

QString RuleCallCondition(const AlertRule &rule, const QStringList &holidays)
{
    QStringList parts;
    if (rule.calls == int(CallKind::Outgoing))
        parts << QStringLiteral("trim(ph.IncomingMark)=\"\"");
    else if (rule.calls == int(CallKind::Incoming))
        parts << QStringLiteral("trim(ph.IncomingMark)<>\"\"");
    const QString prefix = rule.prefix.trimmed();
    if (!prefix.isEmpty())
        parts << QStringLiteral("ph.CallNumb like \"") + SqlLikeLiteral(prefix) + QStringLiteral("%\"");
    const QString direction = rule.direction.trimmed();
    if (!direction.isEmpty())
        parts << QStringLiteral("ph.Direction like \"%") + SqlLikeLiteral(direction) + QStringLiteral("%\"");
    if (rule.timeFrom < rule.timeTo)
        parts << QStringLiteral("time(ph.ats_DateTime)>=") + timeText(rule.timeFrom) +
                     QStringLiteral(" and time(ph.ats_DateTime)<") + timeText(rule.timeTo);
    else if (rule.timeFrom > rule.timeTo)
        parts << QStringLiteral("(time(ph.ats_DateTime)>=") + timeText(rule.timeFrom) +
                     QStringLiteral(" or time(ph.ats_DateTime)<") + timeText(rule.timeTo) + QLatin1Char(')');
    if ((rule.days & kEveryDay) != kEveryDay) {
        const QString holiday = holidays.isEmpty() ? QStringLiteral("0")
                                                   : QStringLiteral("date(ph.ats_DateTime) in (") +
                                                         holidays.join(QLatin1Char(',')) + QLatin1Char(')');
        parts << QStringLiteral("(if(%1, %2, 1 << weekday(ph.ats_DateTime)) & %3)<>0")
                     .arg(holiday, QString::number(kHolidayBit), QString::number(rule.days & kEveryDay));
    }
    if (rule.minSec > 0)
        parts << QStringLiteral("ph.SpeakTimeSec>=") + SqlNumber(double(rule.minSec));
    if (rule.minCost > 0)
        parts << QStringLiteral("ph.ring_money>=") + SqlNumber(rule.minCost);
    const QString line = rule.line.trimmed();
    if (!line.isEmpty())
        parts << QStringLiteral("(ph.LineNumb=") + SqlQuote(line) + QStringLiteral(" or ph.Line_Numb_orig=") +
                     SqlQuote(line) + QLatin1Char(')');
    if (rule.ext > 0)
        parts << QStringLiteral("ph.IntNumb=") + SqlNumber(double(rule.ext));
    return parts.isEmpty() ? QStringLiteral("1")
                           : QLatin1Char('(') + parts.join(QStringLiteral(" and ")) + QLatin1Char(')');
}

QString RulesQuery()
{
    return QStringLiteral("select ") + kRuleColumns + QStringLiteral(" from alert_rule order by name, id");
}

QString RuleSaveSql(const AlertRule &rule)
{
    const QString values =
        QStringLiteral("name=%1, enabled=%2, severity=%3, calls=%4, prefix=%5, direction=%6, time_from=%7, "
                       "time_to=%8, days=%9, min_sec=%10, min_cost=%11, line=%12, ext=%13, window_min=%14, "
                       "max_calls=%15, max_money=%16, per_ext=%17, recipients=%18")
            .arg(SqlQuote(rule.name.trimmed()), rule.enabled ? QStringLiteral("1") : QStringLiteral("0"),
                 QString::number(rule.severity), QString::number(rule.calls), SqlQuote(rule.prefix.trimmed()),
                 SqlQuote(rule.direction.trimmed()), timeText(rule.timeFrom), timeText(rule.timeTo),
                 QString::number(rule.days))
            .arg(QString::number(rule.minSec), SqlNumber(rule.minCost), SqlQuote(rule.line.trimmed()),
                 QString::number(rule.ext), QString::number(rule.windowMin), QString::number(rule.maxCalls),
                 SqlNumber(rule.maxMoney), rule.perExt ? QStringLiteral("1") : QStringLiteral("0"),
                 SqlQuote(RecipientList(rule.recipients).join(QStringLiteral(", "))));
    if (rule.id == 0)
        return QStringLiteral("insert into alert_rule set ") + values;
    return QStringLiteral("update alert_rule set ") + values + QStringLiteral(" where id=") + QString::number(rule.id);
}

QString RuleDeleteSql(qint64 id)
{
    return QStringLiteral("delete from alert_rule where id=") + QString::number(id);
}

QList<AlertRule> ReadRules(Database &db, bool enabledOnly)
{
    QSqlQuery q = db.newQuery();
    db.OpenSql(q, RulesQuery(), true);
    QList<AlertRule> rules;
    while (q.next()) {
        AlertRule r;
        r.id = q.value(0).toLongLong();
        r.name = q.value(1).toString();
        r.enabled = q.value(2).toInt() != 0;
        r.severity = q.value(3).toInt();
        r.calls = q.value(4).toInt();
        r.prefix = q.value(5).toString();
        r.direction = q.value(6).toString();
        r.timeFrom = timeOf(q.value(7));
        r.timeTo = timeOf(q.value(8));
        r.days = q.value(9).toInt();
        r.minSec = q.value(10).toInt();
        r.minCost = q.value(11).toDouble();
        r.line = q.value(12).toString();
        r.ext = q.value(13).toInt();
        r.windowMin = q.value(14).toInt();
        r.maxCalls = q.value(15).toInt();
        r.maxMoney = q.value(16).toDouble();
        r.perExt = q.value(17).toInt() != 0;
        r.recipients = q.value(18).toString();
        if (!enabledOnly || r.enabled)
            rules << r;
    }
    return rules;
}

void SaveRule(Database &db, UserRight right, AlertRule &rule)
{
    RequireAdministrator(right);
    const QString problem = RuleProblem(rule);
    if (!problem.isEmpty())
        throw AppError(problem, ErrorKind::Conversion);
    db.ExecSql(RuleSaveSql(rule));
    if (rule.id == 0)
        rule.id = db.LastInsertId();
}

void DeleteRule(Database &db, UserRight right, qint64 id)
{
    RequireAdministrator(right);
    db.ExecSql(RuleDeleteSql(id));
}

QString BudgetProblem(const Budget &budget)
{
    if (budget.kind != int(BudgetKind::Employee) && budget.kind != int(BudgetKind::Department))
        return QStringLiteral("Неверный вид бюджета");
    if (budget.target <= 0)
        return budget.kind == int(BudgetKind::Employee) ? QStringLiteral("Не выбран сотрудник")
                                                        : QStringLiteral("Не выбран департамент");
    if (!(budget.limit > 0))
        return QStringLiteral("Месячный лимит должен быть больше нуля");
    return recipientsProblem(budget.recipients);
}

QList<Budget> ReadBudgets(Database &db)
{
    QSqlQuery q = db.newQuery();
    db.OpenSql(q,
               QStringLiteral("select b.id, b.kind, b.target, b.limit_money, b.recipients, if(b.kind=0, (select "
                              "p.name from ats_people p where p.id_people=b.target), (select d.name from ats_departm "
                              "d where d.id_dep=b.target)) from alert_budget b order by b.kind, b.id"),
               true);
    QList<Budget> budgets;
    while (q.next()) {
        Budget b;
        b.id = q.value(0).toLongLong();
        b.kind = q.value(1).toInt();
        b.target = q.value(2).toLongLong();
        b.limit = q.value(3).toDouble();
        b.recipients = q.value(4).toString();
        b.targetName = q.value(5).toString().trimmed();
        budgets << b;
    }
    return budgets;
}

QList<BudgetTarget> ReadBudgetTargets(Database &db, int kind)
{
    QSqlQuery q = db.newQuery();
    db.OpenSql(q,
               kind == int(BudgetKind::Employee)
                   ? QStringLiteral("select id_people, concat(name, \" (\", ext, \")\") from ats_people order by name")
                   : QStringLiteral("select id_dep, name from ats_departm order by name"),
               true);
    QList<BudgetTarget> targets;
    while (q.next())
        targets.append({q.value(0).toLongLong(), q.value(1).toString().trimmed()});
    return targets;
}

void SaveBudget(Database &db, UserRight right, Budget &budget)
{
    RequireAdministrator(right);
    const QString problem = BudgetProblem(budget);
    if (!problem.isEmpty())
        throw AppError(problem, ErrorKind::Conversion);
    const QString values =
        QStringLiteral("kind=%1, target=%2, limit_money=%3, recipients=%4")
            .arg(QString::number(budget.kind), QString::number(budget.target), SqlNumber(budget.limit),
                 SqlQuote(RecipientList(budget.recipients).join(QStringLiteral(", "))));
    if (budget.id == 0) {
        if (!db.InsertUnlessDuplicate(QStringLiteral("insert into alert_budget set ") + values))
            throw AppError(QStringLiteral("Бюджет для них уже задан"), ErrorKind::Conversion);
        budget.id = db.LastInsertId();
    } else {
        db.ExecSql(QStringLiteral("update alert_budget set ") + values + QStringLiteral(" where id=") +
                   QString::number(budget.id));
    }
}

void DeleteBudget(Database &db, UserRight right, qint64 id)
{
    RequireAdministrator(right);
    db.ExecSql(QStringLiteral("delete from alert_budget where id=") + QString::number(id));
}

} // namespace alerts
