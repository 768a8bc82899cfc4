#include "administration/alerts/core/alertevaluation.h"

#include "administration/alerts/core/alertmail.h"
#include "administration/alerts/core/alertrules.h"
#include "administration/rating/core/callimport.h"
#include "administration/rating/core/holidays.h"
#include "administration/rating/core/jobend.h"
#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/sqltext.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QThreadPool>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>

namespace alerts {

namespace {

// The calls one statement of the evaluation attaches at most.
constexpr int kAttachBatch = 500;

QString moneyText(double value)
{
    return QString::number(value, 'f', 2);
}

// Seconds of a "yyyy-MM-dd hh:mm:ss" text on a clock without time zones (0 when it is no date).
qint64 secondsOf(const QString &text)
{
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime t = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!d.isValid() || !t.isValid())
        return 0;
    return d.toJulianDay() * 86400 + t.msecsSinceStartOfDay() / 1000;
}

QString dateTimeOfSeconds(qint64 seconds)
{
    const QDate d = QDate::fromJulianDay(seconds / 86400);
    const QTime t = QTime(0, 0).addSecs(int(seconds % 86400));
    return QLatin1Char('"') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           t.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('"');
}

QString shownTime(const QString &text)
{
    const qint64 s = secondsOf(text);
    if (s == 0)
        return text;
    const QDate d = QDate::fromJulianDay(s / 86400);
    const QTime t = QTime(0, 0).addSecs(int(s % 86400));
    return d.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm"));
}

struct MonthTargets {
    bool all = false;               // every budget (a rating of the month)
    QHash<qint64, double> added[2]; // by BudgetKind: the new calls' money of the employees and departments
};
// By the first day of the month ("yyyy-MM-01").
using Months = std::map<QString, MonthTargets>;

struct Hit {
    qint64 id = 0;
    int ext = 0;
    double money = 0;
    QString time;
    QString number;
};

class Evaluation {
public:
    Evaluation(Database &db, EvaluationResult &result) : m_db(db), m_result(result) {}

    void run(const EvaluationScope &scope)
    {
        const QList<AlertRule> rules = ReadRules(m_db, true);
        for (const AlertRule &r : rules)
            m_rules.insert(r.id, r);
        const qint64 mark = markBefore();
        const qint64 top = m_db.SelectInt(QStringLiteral("select ifnull(max(id_phone),0) from ats_phone"));
        QStringList scopes;
        if (scope.newCalls && top > mark)
            scopes << QStringLiteral("ph.id_phone>") + QString::number(mark) + QStringLiteral(" and ph.id_phone<=") +
                          QString::number(top);
        if (scope.from.isValid() && scope.to.isValid() && scope.from <= scope.to)
            scopes << rating::PeriodRange(SqlDate(scope.from), SqlDate(scope.to));
        Months months;
        for (const QString &where : scopes) {
            if (!rules.isEmpty()) {
                evaluateRules(rules, where);
                flush();
            }
            if (scope.newCalls && where.startsWith(QLatin1String("ph.id_phone")))
                monthsWithMoney(where, months);
        }
        // A rating may have changed the money of every call of its period.
        if (scope.from.isValid() && scope.to.isValid())
            for (QDate m(scope.from.year(), scope.from.month(), 1); m <= scope.to; m = m.addMonths(1))
                months[m.toString(QStringLiteral("yyyy-MM-01"))].all = true;
        if (!months.empty()) {
            evaluateBudgets(months);
            flush();
        }
        if (top > mark)
            m_db.ExecSql(QStringLiteral("update alert_state set last_phone=greatest(last_phone, ") +
                         QString::number(top) + QStringLiteral(") where id=1"));
        m_result.lastPhone = std::max(top, mark);
    }

private:
    qint64 markBefore()
    {
        const qint64 mark = m_db.SelectInt(QStringLiteral("select last_phone from alert_state where id=1"));
        if (mark >= 0)
            return mark;
        // No row yet: the evaluation starts after the calls there are now.
        m_db.ExecSql(
            QStringLiteral("insert ignore into alert_state (id, last_phone) select 1, ifnull(max(id_phone), 0) "
                           "from ats_phone"));
        return m_db.SelectInt(QStringLiteral("select last_phone from alert_state where id=1"));
    }

    // The holidays among the days of the calls of where, as SqlDate texts.
    QStringList holidays(const QString &where)
    {
        QSqlQuery q = m_db.newQuery();
        m_db.OpenSql(q, QStringLiteral("select distinct date(ph.ats_DateTime) from ats_phone ph where ") + where, true);
        QStringList days;
        QList<QDate> dates;
        while (q.next())
            dates << q.value(0).toDate();
        q.finish();
        for (const QDate &d : dates)
            if (d.isValid() && rating::IsHoliday(m_db, d))
                days << SqlDate(d);
        return days;
    }

    // One statement picks, for every call of where, the rules it matches and has not yet raised.
    void evaluateRules(const QList<AlertRule> &rules, const QString &where)
    {
        const bool byDay = std::any_of(rules.begin(), rules.end(),
                                       [](const AlertRule &r) { return (r.days & kEveryDay) != kEveryDay; });
        const QStringList holidayDates = byDay ? holidays(where) : QStringList();
        QStringList picks;
        for (const AlertRule &r : rules)
            picks << QStringLiteral("if(%1 and not exists (select 1 from alert_call a where a.id_rule=%2 and "
                                    "a.id_phone=ph.id_phone), \"%2\", null)")
                         .arg(RuleCallCondition(r, holidayDates), QString::number(r.id));
        const QString sql =
            QStringLiteral("select ph.id_phone, ph.IntNumb, ph.ring_money, cast(ph.ats_DateTime as char), ph.CallNumb, "
                           "concat_ws(\",\", ") +
            picks.join(QStringLiteral(", ")) + QStringLiteral(") hit from ats_phone ph where ") + where +
            QStringLiteral(" having hit<>\"\" order by ph.id_phone");
        std::map<qint64, QList<Hit>> byRule;
        {
            QSqlQuery q = m_db.newQuery();
            m_db.OpenSql(q, sql, true);
            while (q.next()) {
                Hit h{q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toDouble(), q.value(3).toString(),
                      q.value(4).toString()};
                for (const QString &rule : q.value(5).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
                    byRule[rule.toLongLong()] << h;
            }
        }
        for (const auto &[ruleId, hits] : byRule) {
            const AlertRule &rule = m_rules[ruleId];
            if (rule.isThreshold())
                evaluateThreshold(rule, hits, holidayDates);
            else
                raiseCallAlerts(rule, hits);
        }
    }

    // A call rule: one alert per extension for the calls it picked.
    void raiseCallAlerts(const AlertRule &rule, const QList<Hit> &hits)
    {
        std::map<int, QList<Hit>> byExt;
        for (const Hit &h : hits)
            byExt[h.ext] << h;
        for (const auto &[ext, calls] : byExt) {
            const Hit &first = calls.first();
            // The money is left out: a rating after the alert prices its calls (the list shows their money now).
            QString text =
                QStringLiteral("Внутренний %1: звонков %2, первый %3 на %4")
                    .arg(QString::number(ext), QString::number(calls.size()), shownTime(first.time), first.number);
            QList<qint64> ids;
            for (const Hit &h : calls)
                ids << h.id;
            raise(QStringLiteral("r%1:p%2").arg(rule.id).arg(first.id), rule.id, 0, rule.severity, rule.name, text, ext,
                  rule.recipients, ids);
        }
    }

    struct WindowCall {
        qint64 id = 0;
        int ext = 0;
        qint64 at = 0;
        double money = 0;
        qint64 alert = 0; // the alert of this rule it belongs to (0: none)
        QString time;
    };

    // A threshold: the calls of the rule around each new call it picked, counted within its window.
    void evaluateThreshold(const AlertRule &rule, const QList<Hit> &triggers, const QStringList &holidayDates)
    {
        const qint64 window = qint64(rule.windowMin) * 60;
        QList<qint64> times;
        QSet<qint64> triggerIds;
        for (const Hit &h : triggers) {
            if (const qint64 at = secondsOf(h.time))
                times << at;
            triggerIds.insert(h.id);
        }
        if (times.isEmpty())
            return;
        std::sort(times.begin(), times.end());
        // The spans [t - window, t] of the new calls, joined where they meet.
        QStringList ranges;
        qint64 from = times.first() - window, to = times.first();
        auto close = [&] {
            ranges << QStringLiteral("ph.ats_DateTime between ") + dateTimeOfSeconds(from) + QStringLiteral(" and ") +
                          dateTimeOfSeconds(to);
        };
        for (qint64 t : times) {
            if (t - window > to) {
                close();
                from = t - window;
            }
            to = t;
        }
        close();
        const QString sql =
            QStringLiteral(
                "select ph.id_phone, ph.IntNumb, cast(ph.ats_DateTime as char), ph.ring_money, ifnull((select "
                "a.id_alert from alert_call a where a.id_rule=%1 and a.id_phone=ph.id_phone), 0) from "
                "ats_phone ph where (%2) and %3 order by ph.ats_DateTime, ph.id_phone")
                .arg(QString::number(rule.id), ranges.join(QStringLiteral(" or ")),
                     RuleCallCondition(rule, holidayDates));
        std::map<int, QList<WindowCall>> groups;
        {
            QSqlQuery q = m_db.newQuery();
            m_db.OpenSql(q, sql, true);
            while (q.next()) {
                WindowCall c{q.value(0).toLongLong(), q.value(1).toInt(),      secondsOf(q.value(2).toString()),
                             q.value(3).toDouble(),   q.value(4).toLongLong(), q.value(2).toString()};
                groups[rule.perExt ? c.ext : 0] << c;
            }
        }
        for (auto &[ext, calls] : groups) {
            int lo = 0;
            double money = 0;
            for (int i = 0; i < calls.size(); ++i) {
                money += calls[i].money;
                while (calls[lo].at <= calls[i].at - window) {
                    money -= calls[lo].money;
                    ++lo;
                }
                const int count = i - lo + 1;
                const bool over =
                    (rule.maxCalls > 0 && count > rule.maxCalls) || (rule.maxMoney > 0 && money > rule.maxMoney + 1e-9);
                if (!over || calls[i].alert != 0 || !triggerIds.contains(calls[i].id))
                    continue;
                qint64 alert = 0;
                for (int j = lo; j <= i && alert == 0; ++j)
                    alert = calls[j].alert;
                QList<qint64> ids;
                for (int j = lo; j <= i; ++j)
                    if (calls[j].alert == 0)
                        ids << calls[j].id;
                if (alert != 0) {
                    // The same burst goes on: its alert gets the calls.
                    attach(alert, rule.id, ids);
                    if (alert > 0)
                        ++m_result.grown;
                } else {
                    const QString who = rule.perExt ? QStringLiteral("с внутреннего ") + QString::number(ext)
                                                    : QStringLiteral("со всех внутренних");
                    const QString text = QStringLiteral("Порог превышен: звонков %1 на сумму %2 за %3 мин %4, с %5")
                                             .arg(QString::number(count), moneyText(money),
                                                  QString::number(rule.windowMin), who, shownTime(calls[lo].time));
                    alert = raise(QStringLiteral("t%1:p%2").arg(rule.id).arg(calls[i].id), rule.id, 0, rule.severity,
                                  rule.name, text, rule.perExt ? ext : 0, rule.recipients, ids);
                }
                for (int j = lo; j <= i; ++j)
                    calls[j].alert = alert;
            }
        }
    }

    // The money of the new calls by month, employee and department.
    void monthsWithMoney(const QString &where, Months &months)
    {
        QSqlQuery q = m_db.newQuery();
        m_db.OpenSql(q,
                     QStringLiteral("select date_format(ph.ats_DateTime, \"%Y-%m-01\"), ph.owner_ext, ph.departm, "
                                    "sum(ph.ring_money) from ats_phone ph where ") +
                         where +
                         QStringLiteral(" and ph.ring_money>0 and ph.ats_DateTime<>0 and trim(ph.IncomingMark)=\"\" "
                                        "group by 1, 2, 3"),
                     true);
        while (q.next()) {
            MonthTargets &m = months[q.value(0).toString()];
            const double money = q.value(3).toDouble();
            m.added[int(BudgetKind::Employee)][q.value(1).toLongLong()] += money;
            m.added[int(BudgetKind::Department)][q.value(2).toLongLong()] += money;
        }
    }

    void evaluateBudgets(const Months &months)
    {
        const QList<Budget> budgets = ReadBudgets(m_db);
        if (budgets.isEmpty())
            return;
        for (const auto &[month, changed] : months) {
            const QDate first = QDate::fromString(month, QStringLiteral("yyyy-MM-dd"));
            if (!first.isValid())
                continue;
            QList<const Budget *> touched;
            QStringList ids;
            for (const Budget &b : budgets)
                if (changed.all || changed.added[b.kind].contains(b.target)) {
                    touched << &b;
                    ids << QString::number(b.id);
                }
            if (touched.isEmpty())
                continue;
            // What the month had spent at the last evaluation: after an import the new calls'
            // money is added to it; after a rating, or without one, the month is summed again.
            QHash<qint64, double> stored;
            {
                QSqlQuery q = m_db.newQuery();
                m_db.OpenSql(q,
                             QStringLiteral("select id_budget, spent from alert_budget_month where month=") +
                                 SqlDate(first) + QStringLiteral(" and id_budget in (") + ids.join(QLatin1Char(',')) +
                                 QLatin1Char(')'),
                             true);
                while (q.next())
                    stored.insert(q.value(0).toLongLong(), q.value(1).toDouble());
            }
            QHash<qint64, double> spent; // by budget
            QStringList summed[2];       // by kind: the targets whose month is summed again
            for (const Budget *b : touched) {
                if (!changed.all && stored.contains(b->id))
                    spent.insert(b->id, stored.value(b->id) + changed.added[b->kind].value(b->target));
                else
                    summed[b->kind] << QString::number(b->target);
            }
            const QString range = rating::PeriodRange(SqlDate(first), SqlDate(first.addMonths(1).addDays(-1)));
            for (int kind : {int(BudgetKind::Employee), int(BudgetKind::Department)}) {
                if (summed[kind].isEmpty())
                    continue;
                const QString column =
                    kind == int(BudgetKind::Employee) ? QStringLiteral("ph.owner_ext") : QStringLiteral("ph.departm");
                QHash<qint64, double> byTarget;
                QSqlQuery q = m_db.newQuery();
                m_db.OpenSql(q,
                             QStringLiteral("select ") + column +
                                 QStringLiteral(", sum(ph.ring_money) from ats_phone ph where ") + range +
                                 QStringLiteral(" and trim(ph.IncomingMark)=\"\" and ") + column +
                                 QStringLiteral(" in (") + summed[kind].join(QLatin1Char(',')) +
                                 QStringLiteral(") group by ") + column,
                             true);
                while (q.next())
                    byTarget.insert(q.value(0).toLongLong(), q.value(1).toDouble());
                for (const Budget *b : touched)
                    if (b->kind == kind && !spent.contains(b->id))
                        spent.insert(b->id, byTarget.value(b->target));
            }
            QStringList rows;
            for (const Budget *b : touched)
                rows << QStringLiteral("(%1,%2,%3)").arg(b->id).arg(SqlDate(first), SqlNumber(spent.value(b->id)));
            m_db.ExecSql(QStringLiteral("insert into alert_budget_month (id_budget, month, spent) values ") +
                         rows.join(QLatin1Char(',')) + QStringLiteral(" on duplicate key update spent=values(spent)"));
            for (const Budget *b : touched)
                budgetLevels(*b, first, spent.value(b->id));
        }
    }

    // The warnings at 80 % and 100 % of the limit, each once per month.
    void budgetLevels(const Budget &b, const QDate &month, double money)
    {
        for (int level : {80, 100}) {
            if (money + 1e-9 < b.limit * level / 100.0)
                continue;
            const QString who =
                (b.kind == int(BudgetKind::Employee) ? QStringLiteral("сотрудник ") : QStringLiteral("департамент ")) +
                (b.targetName.isEmpty() ? QString::number(b.target) : b.targetName);
            const QString title = QStringLiteral("Бюджет %1 %: ").arg(level) + who;
            const QString text = QStringLiteral("Расходы за %1: %2 из %3 (%4 %)")
                                     .arg(month.toString(QStringLiteral("MM.yyyy")), moneyText(money),
                                          moneyText(b.limit), QString::number(100.0 * money / b.limit, 'f', 0));
            raise(QStringLiteral("b%1:%2:%3").arg(b.id).arg(month.toString(QStringLiteral("yyyy-MM"))).arg(level), 0,
                  b.id, level >= 100 ? int(Severity::Critical) : int(Severity::Warning), title, text, 0, b.recipients,
                  {}, money);
        }
    }

    // An alert to store once (by key) with its calls: kept until flush, which stores all of
    // them with a few statements. Returns its mark for this run (below 0).
    qint64 raise(const QString &key, qint64 rule, qint64 budget, int severity, const QString &title,
                 const QString &text, int ext, const QString &recipients, const QList<qint64> &calls, double money = 0)
    {
        m_pending.append(Pending{key, rule, budget, severity, title.left(150), text.left(500), ext,
                                 RecipientList(recipients), calls, money});
        return -qint64(m_pending.size());
    }

    // More calls for an alert: a stored one (id) or one of this run (its mark).
    void attach(qint64 alert, qint64 rule, const QList<qint64> &calls)
    {
        if (alert < 0)
            m_pending[int(-alert - 1)].calls += calls;
        else
            for (qint64 call : calls)
                m_grown << Attached{alert, rule, call};
    }

    // Stores the alerts of the run: the new ones whose keys are not there yet, every call
    // with its alert, and each alert's count and money; an alert of a rule left without a
    // call (another evaluation took them at the same moment) is removed again.
    void flush()
    {
        if (m_pending.isEmpty() && m_grown.isEmpty())
            return;
        QHash<QString, qint64> ids; // by key
        if (!m_pending.isEmpty()) {
            QStringList keys;
            for (const Pending &p : m_pending)
                keys << SqlQuote(p.key);
            const QSet<QString> before = existingKeys(keys);
            QStringList rows;
            for (const Pending &p : m_pending)
                if (!before.contains(p.key))
                    rows << QStringLiteral("(now(),%1,%2,%3,%4,%5,%6,%7,%8,%9,%10)")
                                .arg(SqlQuote(p.key), QString::number(p.rule), QString::number(p.budget),
                                     QString::number(p.severity), SqlQuote(p.title), SqlQuote(p.text),
                                     QString::number(p.ext), SqlQuote(p.to.join(QStringLiteral(", ")).left(500)),
                                     p.to.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"))
                                .arg(SqlNumber(p.money));
            for (int i = 0; i < rows.size(); i += kAttachBatch)
                m_db.ExecSql(QStringLiteral("insert ignore into alert_raised (raised, once_key, id_rule, id_budget, "
                                            "severity, title, text, ext, recipients, mail, money) values ") +
                             rows.mid(i, kAttachBatch).join(QLatin1Char(',')));
            for (int i = 0; i < keys.size(); i += kAttachBatch) {
                QSqlQuery q = m_db.newQuery();
                m_db.OpenSql(q,
                             QStringLiteral("select id, once_key from alert_raised where once_key in (") +
                                 keys.mid(i, kAttachBatch).join(QLatin1Char(',')) + QLatin1Char(')'),
                             true);
                while (q.next())
                    if (!before.contains(q.value(1).toString()))
                        ids.insert(q.value(1).toString(), q.value(0).toLongLong());
            }
        }
        QStringList callRows;
        QSet<qint64> counted;
        for (const Pending &p : m_pending) {
            const qint64 id = ids.value(p.key);
            if (id == 0)
                continue;
            if (p.rule != 0)
                counted.insert(id);
            for (qint64 call : p.calls)
                callRows << QStringLiteral("(%1,%2,%3)").arg(id).arg(p.rule).arg(call);
        }
        for (const Attached &a : m_grown) {
            callRows << QStringLiteral("(%1,%2,%3)").arg(a.alert).arg(a.rule).arg(a.call);
            counted.insert(a.alert);
        }
        for (int i = 0; i < callRows.size(); i += kAttachBatch)
            m_db.ExecSql(QStringLiteral("insert ignore into alert_call (id_alert, id_rule, id_phone) values ") +
                         callRows.mid(i, kAttachBatch).join(QLatin1Char(',')));
        QSet<qint64> empty;
        if (!counted.isEmpty()) {
            QStringList list;
            for (qint64 id : counted)
                list << QString::number(id);
            const QString in = list.join(QLatin1Char(','));
            m_db.ExecSql(QStringLiteral("update alert_raised r left join (select c.id_alert, count(*) n, "
                                        "ifnull(sum(ph.ring_money), 0) m from alert_call c join ats_phone ph on "
                                        "ph.id_phone=c.id_phone where c.id_alert in (") +
                         in +
                         QStringLiteral(") group by c.id_alert) s on s.id_alert=r.id set r.calls=ifnull(s.n, 0), "
                                        "r.money=ifnull(s.m, 0) where r.id in (") +
                         in + QLatin1Char(')'));
            QSqlQuery q = m_db.newQuery();
            m_db.OpenSql(
                q, QStringLiteral("select id from alert_raised where calls=0 and id in (") + in + QLatin1Char(')'),
                true);
            while (q.next())
                empty.insert(q.value(0).toLongLong());
            q.finish();
            if (!empty.isEmpty()) {
                QStringList gone;
                for (qint64 id : empty)
                    gone << QString::number(id);
                m_db.ExecSql(QStringLiteral("delete from alert_raised where id in (") + gone.join(QLatin1Char(',')) +
                             QLatin1Char(')'));
            }
        }
        for (const Pending &p : m_pending) {
            const qint64 id = ids.value(p.key);
            if (id != 0 && !empty.contains(id))
                m_result.raised << RaisedAlert{id, p.severity, p.title, p.text, p.to};
        }
        m_pending.clear();
        m_grown.clear();
    }

    QSet<QString> existingKeys(const QStringList &quotedKeys)
    {
        QSet<QString> keys;
        for (int i = 0; i < quotedKeys.size(); i += kAttachBatch) {
            QSqlQuery q = m_db.newQuery();
            m_db.OpenSql(q,
                         QStringLiteral("select once_key from alert_raised where once_key in (") +
                             quotedKeys.mid(i, kAttachBatch).join(QLatin1Char(',')) + QLatin1Char(')'),
                         true);
            while (q.next())
                keys.insert(q.value(0).toString());
        }
        return keys;
    }

    struct Pending {
        QString key;
        qint64 rule = 0, budget = 0;
        int severity = 0;
        QString title, text;
        int ext = 0;
        QStringList to;
        QList<qint64> calls;
        double money = 0;
    };
    struct Attached {
        qint64 alert = 0, rule = 0, call = 0;
    };
    QList<Pending> m_pending;
    QList<Attached> m_grown;

    Database &m_db;
    EvaluationResult &m_result;
    QHash<qint64, AlertRule> m_rules;
};

} // namespace

EvaluationResult EvaluateAlerts(Database &db, const EvaluationScope &scope)
{
    EvaluationResult result;
    Evaluation(db, result).run(scope);
    return result;
}

QString AlertLogText(const RaisedAlert &alert)
{
    return QStringLiteral("Оповещение (") + SeverityText(alert.severity) + QStringLiteral("): ") + alert.title +
           QStringLiteral(". ") + alert.text;
}

bool RunsUnderSystemd()
{
    return !qEnvironmentVariableIsEmpty("INVOCATION_ID") || !qEnvironmentVariableIsEmpty("JOURNAL_STREAM");
}

void LogAlerts(const LogFile &log, const QList<RaisedAlert> &alerts)
{
    const bool journal = RunsUnderSystemd();
    for (const RaisedAlert &a : alerts) {
        const QString text = AlertLogText(a);
        log.tryDated(QStringLiteral(", ") + text);
        if (journal) {
            const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
            std::fflush(stderr);
        }
    }
}

namespace {

// The mail of waiting alerts on a connection of its own, in the global thread pool (which
// the program waits for at its end); a run while one goes on is left out, the next job's
// run sends what it left.
void mailInBackground(const ConnectionSettings &settings, const LogFile &log)
{
    static std::atomic<bool> running{false};
    if (running.exchange(true))
        return;
    QThreadPool::globalInstance()->start([settings, log] {
        {
            Database own(log);
            QString error;
            if (own.connect(settings, &error)) {
                try {
                    SendAlertMailBySettings(own, log);
                } catch (const std::exception &e) {
                    log.tryDated(QStringLiteral(", Оповещения: почта не отправлена: ") + ErrorText(e));
                }
            } else {
                log.tryDated(QStringLiteral(", Оповещения: почта не отправлена, нет соединения с базой данных: ") +
                             error);
            }
        }
        running = false;
    });
}

} // namespace

void EvaluateAfterJobs(AlertMailing mailing)
{
    rating::SetJobEndHandler([mailing](Database &db, const rating::JobEnd &end) {
        EvaluationScope scope;
        if (end.kind == rating::RatingJobKind::Rating) {
            scope.from = end.from;
            scope.to = end.to;
        }
        EvaluationResult result;
        try {
            result = EvaluateAlerts(db, scope);
        } catch (const std::exception &e) {
            db.log().tryDated(QStringLiteral(", Оповещения: проверка звонков не выполнена: ") + ErrorText(e));
            return;
        }
        LogAlerts(db.log(), result.raised);
        if (mailing == AlertMailing::Background)
            mailInBackground(db.connectedSettings(), db.log());
        else
            SendAlertMailBySettings(db, db.log());
    });
}

} // namespace alerts
