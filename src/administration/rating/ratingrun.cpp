#include "administration/rating/ratingrun.h"

#include "administration/browsing/reportqueries.h"
#include "administration/rating/bulkload.h"
#include "administration/rating/callimport.h"
#include "administration/rating/formula.h"
#include "administration/rating/holidays.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/sqltext.h"
#include "shared/core/sysutils.h"
#include "shared/core/textutils.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <memory>

namespace rating {

namespace {

// How often the caller hears of the progress (a window keeps answering through it);
// with the default batch of calls (RatingOptions::priceBatch) every pause stays well
// under a second.
constexpr int kProgressEvery = 1000;

int secondsOfDay(const QTime &time)
{
    return time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
}

void prepareFormula(FormulaEvaluator &evaluator, const QString &formula)
{
    evaluator.setExpression(formula.toStdString());
}

double evaluatePrepared(FormulaEvaluator &evaluator, double cena, double cenaMestn, qint64 seconds)
{
    evaluator.setVariable("cena", cena);
    evaluator.setVariable("cenamestn", cenaMestn);
    evaluator.setVariable("sec", FormulaEvaluator::Value(seconds));
    evaluator.evaluate();
    return double(evaluator.result());
}

CallPrice priceWith(const CodeMatch *code, const QDate &date, const QTime &time, bool holiday, qint64 seconds,
                    FormulaEvaluator *prepared)
{
    CallPrice p;
    p.holidayFlag = (holiday || IsWeekend(date)) ? 1 : 0;
    if (!code || !code->found)
        return p;
    p.found = true;
    p.isMobile = code->isMobile;
    p.direction = code->direction;
    const int s = secondsOfDay(time);
    const bool day =
        secondsOfDay(code->dayStart) <= s && s < secondsOfDay(code->dayEnd) && s != secondsOfDay(code->nightStart);
    const bool reduced = !day || (code->weekendReduced == 1 && p.holidayFlag == 1);
    const double cena = reduced ? code->costNight : code->costDay;
    const double cenaMestn = reduced ? code->costMestNight : code->costMestDay;
    p.perMinute = cena;
    if (prepared) {
        p.price = evaluatePrepared(*prepared, cena, cenaMestn, seconds);
    } else {
        FormulaEvaluator evaluator;
        prepareFormula(evaluator, code->formula);
        p.price = evaluatePrepared(evaluator, cena, cenaMestn, seconds);
    }
    return p;
}

// A date-time column read as text, "yyyy-mm-dd hh:mm:ss", split into its date and
// time of day as written (no time zone in between); false when it is no valid
// date-time, a zero date among them.
bool splitDateTime(QStringView text, QDate &date, QTime &time)
{
    if (text.size() != 19)
        return false;
    auto number = [&](qsizetype at, qsizetype length) {
        int value = 0;
        for (qsizetype i = at; i < at + length; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    date = QDate(number(0, 4), number(5, 2), number(8, 2));
    time = QTime(number(11, 2), number(14, 2), number(17, 2));
    return date.isValid() && time.isValid();
}

// A call whose date cannot be read is left as it is; one with no date (zero) silently.
void logUnreadableDate(Database &db, qint64 id, const QString &text)
{
    if (text.isEmpty() || text.startsWith(QLatin1String("0000-00-00")))
        return;
    db.log().dated(QStringLiteral(", Ошибка № 378 тарификации ") + QStringLiteral("Неверная дата звонка \"") + text +
                   QStringLiteral("\" (id_phone ") + QString::number(id) + QLatin1Char(')'));
}

QString organisationFilter(const QString &prefix, const QString &key)
{
    return key == kAllOrganisationsKey ? QString() : prefix + key;
}

// Steps 4 and 5 as statements: durations as time, the reference clean-ups and the
// employee binding of the period.
void bindPeriod(Database &db, const QString &d1, const QString &d2, const QString &key, const JobHooks &hooks)
{
    db.ExecSql(QStringLiteral("update ats_phone set SpeakTimeMin=SEC_TO_TIME(SpeakTimeSec) where ") +
               PeriodRange(d1, d2, QStringLiteral("ats_DateTime")) +
               organisationFilter(QStringLiteral(" and org="), key));
    hooks.setStatus(QStringLiteral("Обновление данных по сотрудникам...."));
    for (int i = 0; i < 4; ++i)
        db.ExecSql(QString::fromLatin1(kBindingStatements[i]));
    db.ExecSql(QString::fromLatin1(kBindingStatements[4]) + PeriodRange(d1, d2) +
               organisationFilter(QStringLiteral(" and ph.org="), key));
}

// The update of one call without a code, and with one (statements 9 and 10).
void writeReference(Database &db, qint64 id, const CallPrice &p)
{
    const QString idText = QString::number(id);
    if (!p.found) {
        db.ExecSql(QStringLiteral("update ats_phone set DTarification=now(),ring_money=0,Direction=\"\",isMobile=0,"
                                  "isHolyday=") +
                   QString::number(p.holidayFlag) + QStringLiteral(" where trim(IncomingMark) =\"\" and id_phone=") +
                   idText);
        return;
    }
    db.ExecSql(QStringLiteral("update ats_phone set DTarification=now(),ring_money=") + SqlNumber(p.price) +
               QStringLiteral(",isHolyday= ") + QString::number(p.holidayFlag) + QStringLiteral(",isMobile=") +
               QString::number(p.isMobile) + QStringLiteral(",Direction=") + SqlQuote(p.direction) +
               QStringLiteral(" where trim(IncomingMark) =\"\" and id_phone=") + idText);
    db.ExecSql(QStringLiteral("update ats_phone set moneyTarif=") + SqlNumber(p.perMinute) +
               QStringLiteral(" where id_phone=") + idText);
}

// Statement by statement: one code lookup, one holiday query and one or two updates per call.
void priceReference(Database &db, QSqlQuery &q, const JobHooks &hooks, RatingResult &result)
{
    db.CreateTempTable(QStringLiteral("tmpMask"), QString::fromLatin1(kRatingMaskSelect));
    const QSqlRecord r = q.record();
    const int iId = r.indexOf(QStringLiteral("id_phone")), iDt = r.indexOf(QStringLiteral("ats_DateTime")),
              iCall = r.indexOf(QStringLiteral("CallNumb")), iSec = r.indexOf(QStringLiteral("SpeakTimeSec")),
              iPlan = r.indexOf(QStringLiteral("tarPlan"));
    qint64 row = 0;
    while (q.next()) {
        if (hooks.isCancelled()) {
            result.outcome = RatingResult::Outcome::Cancelled;
            break;
        }
        ++row;
        const CodeMatch code =
            IsFoundCode(db, q.value(iCall).toString().trimmed(), q.value(iPlan).toLongLong(), &hooks);
        const QDateTime t = q.value(iDt).toDateTime();
        const qint64 id = q.value(iId).toLongLong();
        if (t.isValid()) {
            const bool holiday = IsHoliday(db, t.date());
            writeReference(db, id, priceWith(&code, t.date(), t.time(), holiday, q.value(iSec).toLongLong(), nullptr));
            ++result.rated;
        } else {
            logUnreadableDate(db, id,
                              db.SelectText(QStringLiteral("select cast(ats_DateTime as char) from ats_phone where "
                                                           "id_phone=") +
                                            QString::number(id)));
        }
        hooks.setProgress(row, result.rows);
        hooks.setElapsed(StopwatchText());
    }
    db.DropTempTable(QStringLiteral("tmpMask"));
}

// Codes and holidays read once; prices collected in a temporary table and written
// with one joined update per chunk of calls.
void priceFast(Database &db, const QString &select, const RatingOptions &options, const JobHooks &hooks,
               RatingResult &result)
{
    CodeDirectory codes;
    codes.load(db, QStringLiteral("select * from phonemask where tarPlan in (select idPlan from ats_tarplan) "
                                  "order by idMask"));
    QSet<QDate> holidays;
    {
        QSqlQuery h = db.newQuery();
        db.OpenSql(h, QStringLiteral("select data_hol from holidays"), true);
        while (h.next())
            holidays.insert(h.value(0).toDate());
        h.finish();
    }
    // per code: its formula ready to evaluate, and its number in tmpRatingCode
    struct PreparedCode {
        std::shared_ptr<FormulaEvaluator> formula;
        int number = 0;     // 1, 2, ...; 0 stands for "no code"
        int generation = 0; // the filling of tmpRatingCode that holds the code's row
    };
    QHash<const CodeMatch *, PreparedCode> prepared;

    // The prices of a batch, and the mobile flag and direction of each code met, kept
    // apart so that a call's row carries numbers only. A memory table has rows of fixed
    // length: a batch of 10,000 calls takes well under 1 MB, and tmpRatingCode is
    // emptied after 20,000 codes (about 2 MB), well inside a stock server's 16 MB
    // max_heap_table_size.
    const QStringList tables = {
        QStringLiteral("create temporary table tmpRating (id_phone INT NOT NULL PRIMARY KEY, code INT NOT NULL, "
                       "ring_money DOUBLE NOT NULL, moneyTarif DOUBLE NOT NULL, isHolyday TINYINT NOT NULL) "
                       "ENGINE=MEMORY"),
        QStringLiteral("create temporary table tmpRatingCode (code INT NOT NULL PRIMARY KEY, isMobile TINYINT NOT "
                       "NULL, Direction VARCHAR(80) NOT NULL) ENGINE=MEMORY DEFAULT CHARSET=cp1251"),
        QStringLiteral("insert into tmpRatingCode (code, isMobile, Direction) values (0,0,\"\")"),
    };
    const QStringList dropTables = {QStringLiteral("drop temporary table if exists tmpRating"),
                                    QStringLiteral("drop temporary table if exists tmpRatingCode")};
    // The memory tables and the updates live on a second connection when one can be made:
    // the server writes one batch while the next is read and priced here. Otherwise they
    // run on this connection, one after the other.
    BackgroundConnection writer(db);
    const bool background = writer.start(tables);
    if (!background) {
        for (const QString &sql : dropTables)
            db.ExecSql(sql);
        for (const QString &sql : tables)
            db.ExecSql(sql);
    }
    QStringList batch; // the statements of the batch in hand, in order
    auto runBatch = [&]() {
        if (background) {
            writer.run(batch);
        } else {
            for (const QString &sql : batch)
                db.ExecSql(sql);
        }
        batch.clear();
    };
    // Value lists gathered into multi-row inserts of up to 2,000 rows.
    struct Rows {
        QString head, values;
        int count = 0;
        void add(const QString &row, QStringList &to)
        {
            if (count++ > 0)
                values += QLatin1Char(',');
            values += row;
            if (count >= 2000)
                flush(to);
        }
        void flush(QStringList &to)
        {
            if (count == 0)
                return;
            to << head + values;
            values.clear();
            count = 0;
        }
    };
    Rows codeRows{QStringLiteral("insert into tmpRatingCode (code, isMobile, Direction) values "), {}};
    Rows priceRows{QStringLiteral("insert into tmpRating (id_phone, code, ring_money, moneyTarif, isHolyday) values "),
                   {}};
    const int codesKept = std::max(1, options.codesKept);
    int generation = 1;
    int codesInTable = 0;
    int codeNumbers = 0;
    // One batch's calls lie in one range of ids: the update reads ats_phone along that
    // range and changes each row as it reads it, looking the prices up in the memory tables.
    auto apply = [](qint64 first, qint64 last) {
        return QStringLiteral("update ats_phone ph straight_join tmpRating r on r.id_phone=ph.id_phone "
                              "straight_join tmpRatingCode c on c.code=r.code "
                              "set ph.DTarification=now(), ph.ring_money=r.ring_money, "
                              "ph.isHolyday=r.isHolyday, ph.isMobile=c.isMobile, ph.Direction=c.Direction, "
                              "ph.moneyTarif=if(r.code<>0, r.moneyTarif, ph.moneyTarif) "
                              "where ph.id_phone between ") +
               QString::number(first) + QStringLiteral(" and ") + QString::number(last) +
               QStringLiteral(" and trim(ph.IncomingMark) =\"\"");
    };

    const int chunk = std::max(1, options.priceBatch);
    qint64 after = 0;
    qint64 firstPending = 0; // the lowest id in the memory table
    qint64 row = 0;
    QString values;
    qint64 pending = 0;
    auto applyPending = [&]() {
        priceRows.flush(batch);
        codeRows.flush(batch);
        if (pending == 0)
            return;
        batch << apply(firstPending, after) << QStringLiteral("delete from tmpRating");
        if (codesInTable >= codesKept) {
            batch << QStringLiteral("delete from tmpRatingCode where code<>0");
            codesInTable = 0;
            ++generation;
        }
        runBatch();
        result.rated += pending;
        pending = 0;
        hooks.setProgress(row, result.rows);
        hooks.setElapsed(StopwatchText());
    };
    for (;;) {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q,
                   select + QStringLiteral(" and id_phone>") + QString::number(after) +
                       QStringLiteral(" order by id_phone limit ") + QString::number(chunk),
                   true);
        int got = 0;
        while (q.next()) {
            if (hooks.isCancelled()) {
                result.outcome = RatingResult::Outcome::Cancelled;
                break;
            }
            ++got;
            ++row;
            if (row % kProgressEvery == 0) {
                hooks.setProgress(row, result.rows);
                hooks.setElapsed(StopwatchText());
            }
            const qint64 id = q.value(0).toLongLong();
            after = id;
            QDate date;
            QTime time;
            if (!splitDateTime(q.value(1).toString(), date, time)) {
                logUnreadableDate(db, id, q.value(1).toString());
                continue;
            }
            const CodeMatch *code = codes.find(q.value(2).toString().trimmed(), q.value(4).toLongLong());
            const PreparedCode *ready = nullptr;
            if (code) {
                PreparedCode &slot = prepared[code];
                if (!slot.formula) {
                    slot.formula = std::make_shared<FormulaEvaluator>();
                    prepareFormula(*slot.formula, code->formula);
                    slot.number = ++codeNumbers;
                }
                if (slot.generation != generation) {
                    slot.generation = generation;
                    ++codesInTable;
                    codeRows.add(QLatin1Char('(') + QString::number(slot.number) + QLatin1Char(',') +
                                     QString::number(code->isMobile) + QLatin1Char(',') + SqlQuote(code->direction) +
                                     QLatin1Char(')'),
                                 batch);
                }
                ready = &slot;
            }
            const CallPrice p = priceWith(code, date, time, holidays.contains(date), q.value(3).toLongLong(),
                                          ready ? ready->formula.get() : nullptr);
            values = QLatin1Char('(');
            values += QString::number(id);
            values += QLatin1Char(',');
            values += QString::number(p.found && ready ? ready->number : 0);
            values += QLatin1Char(',');
            values += p.found ? SqlNumber(p.price) : QStringLiteral("0");
            values += QLatin1Char(',');
            values += SqlNumber(p.perMinute);
            values += p.holidayFlag ? QLatin1String(",1)") : QLatin1String(",0)");
            if (pending++ == 0)
                firstPending = id;
            priceRows.add(values, batch);
        }
        q.finish();
        applyPending();
        if (result.outcome == RatingResult::Outcome::Cancelled || got < chunk)
            break;
    }
    if (background) {
        writer.run(dropTables);
        writer.wait();
    } else {
        for (const QString &sql : dropTables)
            db.ExecSql(sql);
    }
}

} // namespace

CallPrice PriceCall(const CodeMatch *code, const QDateTime &t, bool holiday, qint64 seconds)
{
    return priceWith(code, t.date(), t.time(), holiday, seconds, nullptr);
}

QString RatingCallsFrom(const QDate &from, const QDate &to, const QString &key)
{
    return QStringLiteral(" from ats_phone ph where trim(ph.IncomingMark) = \"\" and ") +
           browsing::PeriodCondition(from, to) +
           (key == kAllOrganisationsKey ? QString() : QStringLiteral(" and ph.org=") + key + QStringLiteral(" "));
}

RatingResult RunRating(Database &db, const RatingOptions &options, const JobHooks &hooks)
{
    RatingResult result;
    if (hooks.requireAdmin && !hooks.requireAdmin()) {
        result.outcome = RatingResult::Outcome::NotAdmin;
        return result;
    }
    // The organisation key is a number, or "100" for all of them.
    bool keyOk = false;
    const qint64 org = options.orgKey.trimmed().toLongLong(&keyOk);
    if (!keyOk)
        throw AppError(QStringLiteral("Неверный код организации: ") + options.orgKey, ErrorKind::Conversion);
    const QString key = QString::number(org);
    const QString d1 = SqlDate(options.from, &db.log());
    const QString d2 = SqlDate(options.to, &db.log());

    RatingJobGuard guard(db, RatingJobKind::Rating);
    StartStopwatch();

    // Before pricing: durations as time and the employee binding of the period.
    BindingScope scope;
    scope.rating = true;
    scope.from = d1;
    scope.to = d2;
    scope.org = key == kAllOrganisationsKey ? QString() : key;
    if (options.fast) {
        hooks.setStatus(QStringLiteral("Обновление данных по сотрудникам...."));
        if (!BindCallsAtOnce(db, scope, &hooks))
            bindPeriod(db, d1, d2, key, hooks);
    } else {
        bindPeriod(db, d1, d2, key, hooks);
    }
    hooks.setStatus(QStringLiteral("Тарификация.... \"") + options.orgText + QStringLiteral("\"  ") +
                    options.from.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" <-> ") +
                    options.to.toString(QStringLiteral("dd.MM.yyyy")));

    const QString where = RatingCallsFrom(options.from, options.to, key);
    QSqlQuery q = db.newQuery();
    if (options.fast) {
        result.rows = db.SelectInt(QStringLiteral("select count(*)") + where);
    } else {
        db.OpenSql(q, QStringLiteral("select id_phone,ats_DateTime,CallNumb,SpeakTimeSec,SpeakTimeMin,tarPlan") + where,
                   true);
        result.rows = q.size() < 0 ? 0 : q.size();
    }
    if (result.rows <= 0) {
        q.finish();
        result.rows = 0;
        result.outcome = RatingResult::Outcome::NothingFound;
        result.elapsed = StopwatchText();
        hooks.setElapsed(result.elapsed);
        hooks.showNotice(QStringLiteral("Поиск данных"),
                         QStringLiteral("За выбранный период времени ничего не найдено"), NoticeKind::Information);
        return result;
    }

    hooks.setProgress(0, result.rows);
    try {
        if (options.fast)
            priceFast(
                db, QStringLiteral("select id_phone,cast(ats_DateTime as char),CallNumb,SpeakTimeSec,tarPlan") + where,
                options, hooks, result);
        else
            priceReference(db, q, hooks, result);
        q.finish();
        if (hooks.reopenList)
            hooks.reopenList();
    } catch (const std::exception &e) {
        q.finish();
        throw AppError(QStringLiteral("Ошибка № 5000 ") + ErrorText(e), ErrorKindOf(e));
    }
    result.elapsed = StopwatchText();
    hooks.setElapsed(result.elapsed);
    if (result.outcome == RatingResult::Outcome::Cancelled) {
        hooks.setStatus(QStringLiteral("Тарификация прервана. Обработано ") + QString::number(result.rated) +
                        QStringLiteral(" записей"));
        return result;
    }
    hooks.setStatus(QStringLiteral("Обработано ") + QString::number(result.rows) + QStringLiteral(" записей"));
    hooks.showNotice(QStringLiteral("Тарификация"),
                     QStringLiteral("Тарификация с ") + options.from.toString(QStringLiteral("dd.MM.yy")) +
                         QStringLiteral(" по ") + options.to.toString(QStringLiteral("dd.MM.yy")) +
                         QStringLiteral(" выполнена"),
                     NoticeKind::Information);
    return result;
}

} // namespace rating
