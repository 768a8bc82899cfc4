#include "administration/alerts/core/alertevaluation.h"

#include "administration/alerts/core/alertrules.h"
#include "administration/rating/core/callimport.h"
#include "administration/rating/core/holidays.h"
#include "administration/rating/core/jobend.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/sqltext.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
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
        QSet<QString> months;
        for (const QString &where : scopes) {
            if (!rules.isEmpty())
                evaluateRules(rules, where);
            if (scope.newCalls && where.startsWith(QLatin1String("ph.id_phone")))
                monthsWithMoney(where, months);
        }
        if (scope.from.isValid() && scope.to.isValid())
            for (QDate m(scope.from.year(), scope.from.month(), 1); m <= scope.to; m = m.addMonths(1))
                months.insert(m.toString(QStringLiteral("yyyy-MM-01")));
        if (!months.isEmpty())
            evaluateBudgets(months);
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
            double money = 0;
            for (const Hit &h : calls)
                money += h.money;
            const Hit &first = calls.first();
            QString text = QStringLiteral("Внутренний %1: звонков %2 на сумму %3, первый %4 на %5")
                               .arg(QString::number(ext), QString::number(calls.size()), moneyText(money),
                                    shownTime(first.time), first.number);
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
                    ++m_result.grown;
                } else {
                    const QString who = rule.perExt ? QStringLiteral("с внутреннего ") + QString::number(ext)
                                                    : QStringLiteral("со всех внутренних");
                    const QString text = QStringLiteral("Порог превышен: звонков %1 на сумму %2 за %3 мин %4, с %5")
                                             .arg(QString::number(count), moneyText(money),
                                                  QString::number(rule.windowMin), who, shownTime(calls[lo].time));
                    alert = raise(QStringLiteral("t%1:p%2").arg(rule.id).arg(calls[i].id), rule.id, 0, rule.severity,
                                  rule.name, text, rule.perExt ? ext : 0, rule.recipients, ids);
                    if (alert == 0)
                        continue;
                }
                for (int j = lo; j <= i; ++j)
                    calls[j].alert = alert;
            }
        }
    }

    void monthsWithMoney(const QString &where, QSet<QString> &months)
    {
        QSqlQuery q = m_db.newQuery();
        m_db.OpenSql(q,
                     QStringLiteral("select distinct date_format(ph.ats_DateTime, \"%Y-%m-01\") from ats_phone ph "
                                    "where ") +
                         where + QStringLiteral(" and ph.ring_money>0 and ph.ats_DateTime<>0"),
                     true);
        while (q.next())
            months.insert(q.value(0).toString());
    }

    void evaluateBudgets(const QSet<QString> &months)
    {
        const QList<Budget> budgets = ReadBudgets(m_db);
        if (budgets.isEmpty())
            return;
        QList<QString> sorted(months.begin(), months.end());
        std::sort(sorted.begin(), sorted.end());
        for (const QString &month : sorted) {
            const QDate first = QDate::fromString(month, QStringLiteral("yyyy-MM-dd"));
            if (!first.isValid())
                continue;
            const QString range = rating::PeriodRange(SqlDate(first), SqlDate(first.addMonths(1).addDays(-1)));
            for (int kind : {int(BudgetKind::Employee), int(BudgetKind::Department)}) {
                QStringList targets;
                for (const Budget &b : budgets)
                    if (b.kind == kind)
                        targets << QString::number(b.target);
                if (targets.isEmpty())
                    continue;
                const QString column =
                    kind == int(BudgetKind::Employee) ? QStringLiteral("ph.owner_ext") : QStringLiteral("ph.departm");
                QHash<qint64, double> spent;
                QSqlQuery q = m_db.newQuery();
                m_db.OpenSql(q,
                             QStringLiteral("select ") + column +
                                 QStringLiteral(", sum(ph.ring_money) from ats_phone "
                                                "ph where ") +
                                 range + QStringLiteral(" and trim(ph.IncomingMark)=\"\" and ") + column +
                                 QStringLiteral(" in (") + targets.join(QLatin1Char(',')) +
                                 QStringLiteral(") group by ") + column,
                             true);
                while (q.next())
                    spent.insert(q.value(0).toLongLong(), q.value(1).toDouble());
                q.finish();
                for (const Budget &b : budgets) {
                    if (b.kind != kind)
                        continue;
                    const double money = spent.value(b.target);
                    for (int level : {80, 100}) {
                        if (money + 1e-9 < b.limit * level / 100.0)
                            continue;
                        const QString who = (kind == int(BudgetKind::Employee) ? QStringLiteral("сотрудник ")
                                                                               : QStringLiteral("департамент ")) +
                                            (b.targetName.isEmpty() ? QString::number(b.target) : b.targetName);
                        const QString title = QStringLiteral("Бюджет %1 %: ").arg(level) + who;
                        const QString text =
                            QStringLiteral("Расходы за %1: %2 из %3 (%4 %)")
                                .arg(first.toString(QStringLiteral("MM.yyyy")), moneyText(money), moneyText(b.limit),
                                     QString::number(100.0 * money / b.limit, 'f', 0));
                        raise(QStringLiteral("b%1:%2:%3")
                                  .arg(b.id)
                                  .arg(first.toString(QStringLiteral("yyyy-MM")))
                                  .arg(level),
                              0, b.id, level >= 100 ? int(Severity::Critical) : int(Severity::Warning), title, text, 0,
                              b.recipients, {}, money);
                    }
                }
            }
        }
    }

    // Stores an alert once (by key) with its calls; its id, or 0 when it was there already
    // (another evaluation came first) or none of its calls was still free.
    qint64 raise(const QString &key, qint64 rule, qint64 budget, int severity, const QString &title,
                 const QString &text, int ext, const QString &recipients, const QList<qint64> &calls, double money = 0)
    {
        const QStringList to = RecipientList(recipients);
        const QString sql =
            QStringLiteral("insert into alert_raised set raised=now(), once_key=%1, id_rule=%2, id_budget=%3, "
                           "severity=%4, title=%5, text=%6, ext=%7, recipients=%8, mail=%9, money=%10")
                .arg(SqlQuote(key), QString::number(rule), QString::number(budget), QString::number(severity),
                     SqlQuote(title.left(150)), SqlQuote(text.left(500)), QString::number(ext),
                     SqlQuote(to.join(QStringLiteral(", ")).left(500)),
                     to.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"))
                .arg(SqlNumber(money));
        if (!m_db.InsertUnlessDuplicate(sql))
            return 0;
        const qint64 id = m_db.LastInsertId();
        if (!calls.isEmpty()) {
            attach(id, rule, calls);
            if (m_db.SelectInt(QStringLiteral("select count(*) from alert_call where id_alert=") +
                               QString::number(id)) == 0) {
                m_db.ExecSql(QStringLiteral("delete from alert_raised where id=") + QString::number(id));
                return 0;
            }
        }
        m_result.raised << RaisedAlert{id, severity, title, text, to};
        return id;
    }

    void attach(qint64 alert, qint64 rule, const QList<qint64> &calls)
    {
        for (int i = 0; i < calls.size(); i += kAttachBatch) {
            QStringList rows;
            for (int j = i; j < std::min<int>(calls.size(), i + kAttachBatch); ++j)
                rows << QStringLiteral("(%1,%2,%3)").arg(alert).arg(rule).arg(calls[j]);
            m_db.ExecSql(QStringLiteral("insert ignore into alert_call (id_alert, id_rule, id_phone) values ") +
                         rows.join(QLatin1Char(',')));
        }
        m_db.ExecSql(QStringLiteral("update alert_raised r set calls=(select count(*) from alert_call c where "
                                    "c.id_alert=r.id), money=(select ifnull(sum(ph.ring_money),0) from alert_call c "
                                    "join ats_phone ph on ph.id_phone=c.id_phone where c.id_alert=r.id) where r.id=") +
                     QString::number(alert));
    }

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

void EvaluateAfterJobs()
{
    rating::SetJobEndHandler([](Database &db, const rating::JobEnd &end) {
        EvaluationScope scope;
        if (end.kind == rating::RatingJobKind::Rating) {
            scope.from = end.from;
            scope.to = end.to;
        }
        const EvaluationResult result = EvaluateAlerts(db, scope);
        LogAlerts(db.log(), result.raised);
    });
}

} // namespace alerts
