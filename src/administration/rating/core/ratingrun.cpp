#include "administration/rating/core/ratingrun.h"

#include "administration/browsing/core/reportqueries.h"
#include "administration/rating/core/bulkload.h"
#include "administration/rating/core/callimport.h"
#include "administration/rating/core/formula.h"
#include "administration/rating/core/holidays.h"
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
#include <bit>
#include <memory>
#include <vector>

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

// The prices go in as the four-decimal amounts they are, the result out as the nearest double.
double evaluatePrepared(FormulaEvaluator &evaluator, double cena, double cenaMestn, qint64 seconds)
{
    evaluator.setVariable("cena", Decimal::fromMoney(cena));
    evaluator.setVariable("cenamestn", Decimal::fromMoney(cenaMestn));
    evaluator.setVariable("sec", Decimal::fromInteger(seconds));
    evaluator.evaluate();
    return evaluator.result().toDouble();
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
    // The main period from its start up to its end; one whose end is before its start
    // crosses midnight (20:00 to 08:00: from 20:00 on and before 08:00).
    const int s = secondsOfDay(time);
    const int start = secondsOfDay(code->dayStart), end = secondsOfDay(code->dayEnd);
    const bool inMain = end < start ? (s >= start || s < end) : (start <= s && s < end);
    const bool day = inMain && s != secondsOfDay(code->nightStart);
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

// Steps 4 and 5 as statements: durations as time, the reference clean-ups and the
// employee binding of the period. With one organisation chosen, the calls not bound to
// any organisation yet (org 0) are bound first too, when their employee belongs to it:
// they are its calls and are priced with them.
void bindPeriod(Database &db, const QString &d1, const QString &d2, const QString &key, const JobHooks &hooks)
{
    NoteBindingByStatements(db);
    const bool one = key != kAllOrganisationsKey;
    db.ExecSql(QStringLiteral("update ats_phone set SpeakTimeMin=SEC_TO_TIME(SpeakTimeSec) where ") +
               PeriodRange(d1, d2, QStringLiteral("ats_DateTime")) +
               (one ? QStringLiteral(" and (org=") + key + QStringLiteral(" or org=0)") : QString()));
    hooks.setStatus(QStringLiteral("Обновление данных по сотрудникам...."));
    for (int i = 0; i < 4; ++i)
        db.ExecSql(QString::fromLatin1(kBindingStatements[i]));
    db.ExecSql(QString::fromLatin1(kBindingStatements[4]) + PeriodRange(d1, d2) +
               (one ? QStringLiteral(" and (ph.org=") + key + QStringLiteral(" or (ph.org=0 and p.org=") + key +
                          QStringLiteral("))")
                    : QString()));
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
    // per code: its formula ready to evaluate
    QHash<const CodeMatch *, std::shared_ptr<FormulaEvaluator>> prepared;

    // The prices go to ats_phone by plain single-table updates, one per run of close ids:
    // each value is picked from a list by the call's place in the run (elt(id_phone-base,
    // ...), a constant-time pick), so the server changes each row as it reads it along the
    // primary key, with no joined table and no memory table to fill first. The mobile flag
    // and the direction come by the code's number within the statement; ids of the run that
    // were not priced here (incoming calls, calls of another period or organisation) get
    // NULL as code and are left alone.
    struct PriceUpdate {
        qint64 first = 0, last = 0; // the run's ids
        QString codes, money, perMinute, holiday;
        QHash<const CodeMatch *, int> local; // code -> its number in the statement (1, 2, ...)
        QString mobile, direction;           // by that number
        int calls = 0;

        void clear() { *this = PriceUpdate(); }
        void append(const QString &code, const QString &price, const QString &minute, bool holidayFlag)
        {
            const bool firstValue = codes.isEmpty();
            auto add = [firstValue](QString &list, const QString &value) {
                if (!firstValue)
                    list += QLatin1Char(',');
                list += value;
            };
            add(codes, code);
            add(money, price);
            add(perMinute, minute);
            add(holiday, holidayFlag ? QStringLiteral("1") : QStringLiteral("0"));
        }
        // The call of id with its values; ids skipped since the last one are padded.
        // perMinute: p.perMinute as SqlNumber writes it.
        void add(qint64 id, const CodeMatch *code, const CallPrice &p, const QString &perMinute)
        {
            if (calls == 0)
                first = last = id;
            for (++last; last < id; ++last)
                append(QStringLiteral("NULL"), QStringLiteral("0"), QStringLiteral("0"), false);
            last = id;
            int number = 0;
            if (code && p.found) {
                number = local.value(code);
                if (number == 0) {
                    number = int(local.size()) + 1;
                    local.insert(code, number);
                    mobile += QLatin1Char(',') + QString::number(code->isMobile);
                    direction += QLatin1Char(',') + SqlQuote(code->direction);
                }
            }
            append(QString::number(number), p.found ? SqlNumber(p.price) : QStringLiteral("0"), perMinute,
                   p.holidayFlag != 0);
            ++calls;
        }
        QString sql() const
        {
            const QString place = QStringLiteral("elt(id_phone-") + QString::number(first - 1) + QLatin1Char(',');
            const QString code = place + codes + QLatin1Char(')');
            return QStringLiteral("update ats_phone set DTarification=now(), ring_money=") + place + money +
                   QStringLiteral(")+0, isHolyday=") + place + holiday + QStringLiteral("), isMobile=elt(") + code +
                   QStringLiteral("+1,0") + mobile + QStringLiteral("), Direction=elt(") + code +
                   QStringLiteral("+1,\"\"") + direction + QStringLiteral("), moneyTarif=if(") + code +
                   QStringLiteral("<>0, ") + place + perMinute +
                   QStringLiteral(")+0, moneyTarif) where id_phone between ") + QString::number(first) +
                   QStringLiteral(" and ") + QString::number(last) +
                   QStringLiteral(" and trim(IncomingMark) =\"\" and ") + code + QStringLiteral(" is not null");
        }
    };
    // A run ends where the ids leave a gap of more than kMaxGap (the padding stays small)
    // or, at a new code, when the statement holds codesKept codes.
    constexpr qint64 kMaxGap = 16;
    const int codesKept = std::max(1, options.codesKept);

    // The per-minute rates as text, by their bits: a few values (the codes' costs), each
    // written once.
    QHash<quint64, QString> rateTexts;

    // The updates run on kWriters more connections as far as they can be made, the
    // batches taking turns: the server writes several batches at once while the next is
    // read and priced here (even on two cores: a writer also waits for its commits and
    // the network). The batches' ids do not overlap: two writers can only meet at the
    // row where one batch ends and the next begins (the row past its end that an update
    // reads), so a writer only ever waits for the writer of a later batch, and none waits
    // in a circle. Each statement commits on its own. With no connection more, the
    // updates run on this one.
    constexpr int kWriters = 4;
    std::vector<std::unique_ptr<BackgroundConnection>> writers;
    for (int i = 0; i < kWriters; ++i) {
        auto writer = std::make_unique<BackgroundConnection>(db);
        if (!writer->start({}))
            break;
        writers.push_back(std::move(writer));
    }
    size_t turn = 0;
    QStringList batch; // the statements of the batch in hand, in order
    auto runBatch = [&]() {
        if (!writers.empty()) {
            writers[turn]->run(batch);
            turn = (turn + 1) % writers.size();
        } else {
            for (const QString &sql : batch)
                db.ExecSql(sql);
        }
        batch.clear();
    };

    const int chunk = std::max(1, options.priceBatch);
    qint64 after = 0;
    qint64 row = 0;
    qint64 pending = 0;
    PriceUpdate update;
    auto endRun = [&]() {
        if (update.calls > 0)
            batch << update.sql();
        update.clear();
    };
    auto applyPending = [&]() {
        endRun();
        if (pending == 0)
            return;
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
            FormulaEvaluator *formula = nullptr;
            if (code) {
                std::shared_ptr<FormulaEvaluator> &slot = prepared[code];
                if (!slot) {
                    slot = std::make_shared<FormulaEvaluator>();
                    prepareFormula(*slot, code->formula);
                }
                formula = slot.get();
            }
            const CallPrice p = priceWith(code, date, time, holidays.contains(date), q.value(3).toLongLong(), formula);
            if (update.calls > 0 &&
                (id - update.last > kMaxGap ||
                 (code && p.found && update.local.size() >= codesKept && !update.local.contains(code))))
                endRun();
            const quint64 rateBits = std::bit_cast<quint64>(p.perMinute);
            auto rate = rateTexts.constFind(rateBits);
            if (rate == rateTexts.constEnd())
                rate = rateTexts.insert(rateBits, SqlNumber(p.perMinute));
            update.add(id, code, p, *rate);
            ++pending;
        }
        q.finish();
        applyPending();
        if (result.outcome == RatingResult::Outcome::Cancelled || got < chunk)
            break;
    }
    for (const auto &writer : writers)
        writer->wait();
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

RatingResult RunRating(Database &db, UserRight right, const RatingOptions &options, const JobHooks &hooks)
{
    RatingResult result;
    if (right != UserRight::Administrator) {
        result.outcome = RatingResult::Outcome::NotAdmin;
        return result;
    }
    // The organisation key is a number, or kAllOrganisationsKey for all of them.
    const bool all = options.orgKey == kAllOrganisationsKey;
    bool keyOk = all;
    const qint64 org = all ? 0 : options.orgKey.trimmed().toLongLong(&keyOk);
    if (!keyOk)
        throw AppError(QStringLiteral("Неверный код организации: ") + options.orgKey, ErrorKind::Conversion);
    const QString key = all ? kAllOrganisationsKey : QString::number(org);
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
