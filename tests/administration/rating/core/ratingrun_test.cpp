// The rating run on both paths: day and night borders, weekends and holidays,
// calls without a code, plans that are gone, incoming calls, one organisation,
// the empty period and the failures.
#include "administration/rating/core/callimport.h"
#include "administration/rating/core/holidays.h"
#include "administration/rating/core/ratingrun.h"
#include "support/ratingdata.h"
#include "support/testdb.h"

namespace rating {

namespace {

struct PhoneRow {
    PhoneRow(QString dt, QString number, qint64 p = 1, QString in = {}, qint64 sec = 90, qint64 o = 1)
        : dateTime(std::move(dt)), callNumb(std::move(number)), plan(p), incoming(std::move(in)), seconds(sec), org(o)
    {
    }
    QString dateTime;
    QString callNumb;
    qint64 plan;
    QString incoming;
    qint64 seconds;
    qint64 org;
};

qint64 AddPhone(Database &db, const PhoneRow &p)
{
    db.ExecSql(
        QStringLiteral("insert into ats_phone (ats_DateTime, CallNumb, tarPlan, IncomingMark, SpeakTimeSec, "
                       "org, ring_money, moneyTarif, id_mask, Direction, IntNumb) values (%1, %2, %3, %4, %5, %6, "
                       "7, 9, 77, \"старое\", 555)")
            .arg(SqlQuote(p.dateTime), SqlQuote(p.callNumb))
            .arg(p.plan)
            .arg(SqlQuote(p.incoming))
            .arg(p.seconds)
            .arg(p.org));
    return db.LastInsertId();
}

QString value(Database &db, const char *column, qint64 id)
{
    return db.SelectText(QStringLiteral("select ") + QString::fromLatin1(column) +
                         QStringLiteral(" from ats_phone where id_phone=") + QString::number(id));
}

} // namespace

class Holidays : public DatabaseSuite {};

TEST_F(Holidays, OnlyTheDatesOfTheTable)
{
    db().ExecSql(QStringLiteral("insert into holidays (data_hol, descr_hol) values (\"2010-01-07\", \"Рождество\")"));
    EXPECT_TRUE(IsHoliday(db(), QDate(2010, 1, 7)));
    EXPECT_FALSE(IsHoliday(db(), QDate(2010, 1, 8)));
}

class RatingRun : public DatabaseSuite, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        db().ExecSql(QStringLiteral("drop trigger if exists refuse_price"));
        for (const char *table : {"ats_phone", "phonemask", "holidays", "ats_people"})
            db().ExecSql(QStringLiteral("delete from ") + QString::fromLatin1(table));
        db().ExecSql(QStringLiteral("delete from ats_tarplan where idPlan<>1"));
        tdb().clearLog();
    }
    RatingResult rate(const QDate &from, const QDate &to, const QString &org = kAllOrganisationsKey,
                      QStringList *notices = nullptr)
    {
        RatingOptions options;
        options.from = from;
        options.to = to;
        options.orgKey = org;
        options.fast = GetParam();
        JobHooks hooks;
        hooks.notice = [notices](const QString &caption, const QString &text, NoticeKind) {
            if (notices)
                *notices << caption + QStringLiteral(": ") + text;
        };
        return RunRating(db(), UserRight::Administrator, options, hooks);
    }
};

TEST_P(RatingRun, PricesEachCallByPeriodWeekendHolidayAndCode)
{
    CodeRow main; // 08:00 to 20:00 main tariff, weekends not reduced
    main.mask = QStringLiteral("8017");
    AddCode(db(), main);
    CodeRow lgota = main; // weekends and holidays reduced
    lgota.mask = QStringLiteral("8029");
    lgota.lgotaVyh = 1;
    lgota.isMobile = 1;
    lgota.direction = QStringLiteral("МТС");
    AddCode(db(), lgota);
    CodeRow gone = main; // a plan that no longer exists
    gone.plan = 7;
    AddCode(db(), gone);
    CodeRow overnight = main; // the main tariff from 20:00 to 08:00, across midnight
    overnight.mask = QStringLiteral("8044");
    overnight.t1 = QStringLiteral("20:00:00");
    overnight.t2 = overnight.t3 = QStringLiteral("08:00:00");
    AddCode(db(), overnight);
    CodeRow tenths = main; // whole tenths of the begun minutes: 0.70 x 2 x 10 is 14 exactly
    tenths.mask = QStringLiteral("8033");
    tenths.costDay = 0.70;
    tenths.formula = QStringLiteral("int(cena*ceil(sec/60)*10)/10");
    AddCode(db(), tenths);
    db().ExecSql(QStringLiteral("insert into holidays (data_hol) values (\"2026-12-16\")"));

    // day: ((0.5/60)*90 + (0.1/60)*90 + 0.5/2) * 1.2 = 1.38; night: ((0.2/60)*90 + (0.05/60)*90 + 0.2/2) * 1.2 = 0.57
    const struct {
        const char *dateTime;
        const char *number;
        qint64 plan;
        const char *price;
        const char *perMinute;
        const char *holiday;
        const char *direction;
        const char *mobile;
    } cases[] = {
        {"2026-12-14 19:59:59", "80171111111", 1, "1.38", "0.5", "0", "Минск", "0"}, // Monday
        {"2026-12-14 20:00:00", "80171111111", 1, "0.57", "0.2", "0", "Минск", "0"},
        {"2026-12-14 07:59:59", "80171111111", 1, "0.57", "0.2", "0", "Минск", "0"},
        {"2026-12-14 08:00:00", "80171111111", 1, "1.38", "0.5", "0", "Минск", "0"},
        {"2026-12-19 12:00:00", "80291111111", 1, "0.57", "0.2", "1", "МТС", "1"},   // Saturday, lgotaVyh 1
        {"2026-12-19 12:00:00", "80171111111", 1, "1.38", "0.5", "1", "Минск", "0"}, // Saturday, lgotaVyh 0
        {"2026-12-16 12:00:00", "80291111111", 1, "0.57", "0.2", "1", "МТС", "1"},   // a holiday
        {"2026-12-16 12:00:00", "99999", 1, "0", "9", "1", "", "0"},                 // no code
        {"2026-12-15 12:00:00", "80171111111", 7, "0", "9", "0", "", "0"},           // plan gone
        {"2026-12-14 20:00:00", "80441111111", 1, "1.38", "0.5", "0", "Минск", "0"}, // across midnight: main
        {"2026-12-14 23:59:59", "80441111111", 1, "1.38", "0.5", "0", "Минск", "0"},
        {"2026-12-15 00:00:00", "80441111111", 1, "1.38", "0.5", "0", "Минск", "0"},
        {"2026-12-15 07:59:59", "80441111111", 1, "1.38", "0.5", "0", "Минск", "0"},
        {"2026-12-15 08:00:00", "80441111111", 1, "0.57", "0.2", "0", "Минск", "0"}, // reduced by day
        {"2026-12-15 19:59:59", "80441111111", 1, "0.57", "0.2", "0", "Минск", "0"},
        {"2026-12-15 12:00:00", "80331111111", 1, "1.4", "0.7", "0", "Минск", "0"}, // exact money
    };
    std::vector<qint64> ids;
    for (const auto &c : cases)
        ids.push_back(AddPhone(db(), {QString::fromLatin1(c.dateTime), QString::fromUtf8(c.number), c.plan}));
    const qint64 incoming = AddPhone(
        db(), {QStringLiteral("2026-12-14 12:00:00"), QStringLiteral("80171111111"), 1, QStringLiteral("I"), 61});
    const qint64 outside = AddPhone(db(), {QStringLiteral("2026-12-13 23:59:59"), QStringLiteral("80171111111")});

    QStringList notices;
    const RatingResult result = rate(QDate(2026, 12, 14), QDate(2026, 12, 20), kAllOrganisationsKey, &notices);
    EXPECT_EQ(result.outcome, RatingResult::Outcome::Done);
    EXPECT_EQ(result.rows, qint64(std::size(cases)));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Тарификация: Тарификация с 14.12.26 по 20.12.26 выполнена")});
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        const qint64 id = ids[i];
        EXPECT_EQ(value(db(), "ring_money", id), QString::fromLatin1(c.price)) << c.dateTime << " " << c.number;
        EXPECT_EQ(value(db(), "moneyTarif", id), QString::fromLatin1(c.perMinute)) << c.dateTime << " " << c.number;
        EXPECT_EQ(value(db(), "isHolyday", id), QString::fromLatin1(c.holiday)) << c.dateTime << " " << c.number;
        EXPECT_EQ(value(db(), "Direction", id), QString::fromUtf8(c.direction)) << c.dateTime << " " << c.number;
        EXPECT_EQ(value(db(), "isMobile", id), QString::fromLatin1(c.mobile)) << c.dateTime << " " << c.number;
        EXPECT_EQ(value(db(), "id_mask", id), QStringLiteral("77")); // the rating leaves the import's code
        EXPECT_NE(value(db(), "year(DTarification)", id), QStringLiteral("0"));
    }
    // incoming: not priced, but its duration as time refreshed; outside the period: untouched
    EXPECT_EQ(value(db(), "ring_money", incoming), QStringLiteral("7"));
    EXPECT_EQ(value(db(), "SpeakTimeMin", incoming), QStringLiteral("00:01:01"));
    EXPECT_EQ(value(db(), "year(DTarification)", incoming), QStringLiteral("0"));
    EXPECT_EQ(value(db(), "ring_money", outside), QStringLiteral("7"));
    EXPECT_EQ(value(db(), "SpeakTimeMin", outside), QStringLiteral("00:00:00"));
    EXPECT_FALSE(db().TableExists(QStringLiteral("tmpMask")));
    EXPECT_TRUE(tdb().logLines().isEmpty());
}

TEST_P(RatingRun, OneOrganisationEmptyPeriodAndTheAdministratorGate)
{
    CodeRow code;
    code.mask = QStringLiteral("8017");
    code.formula = QStringLiteral("cena*sec/60");
    AddCode(db(), code);
    db().ExecSql(QStringLiteral("insert ignore into ats_org (id, NameOrg) values (2, \"Вторая\")"));
    const qint64 org1 =
        AddPhone(db(), {QStringLiteral("2026-12-14 12:00:00"), QStringLiteral("8017123"), 1, {}, 60, 1});
    const qint64 org2 =
        AddPhone(db(), {QStringLiteral("2026-12-14 12:00:00"), QStringLiteral("8017123"), 1, {}, 60, 2});

    // A new employee of organisation 2 whose call is not bound to any organisation yet
    // (org 0): bound first and priced with the organisation's calls. A call of nobody's
    // number stays as it is.
    db().ExecSql(QStringLiteral("insert into ats_people (name, ext, org, departm, division, doljnost) values "
                                "(\"Новый\", \"555\", 2, 0, 0, 0)"));
    const qint64 unbound =
        AddPhone(db(), {QStringLiteral("2026-12-14 13:00:00"), QStringLiteral("8017123"), 1, {}, 120, 0});
    const qint64 nobodys =
        AddPhone(db(), {QStringLiteral("2026-12-14 14:00:00"), QStringLiteral("8017123"), 1, {}, 60, 0});
    db().ExecSql(QStringLiteral("update ats_phone set IntNumb=\"556\" where id_phone=") + QString::number(nobodys));

    EXPECT_EQ(rate(QDate(2026, 12, 14), QDate(2026, 12, 14), QStringLiteral("2")).rows, 2);
    EXPECT_EQ(value(db(), "ring_money", org1), QStringLiteral("7"));
    EXPECT_EQ(value(db(), "org", org1), QStringLiteral("1")) << "another organisation's call is not bound here";
    EXPECT_EQ(value(db(), "ring_money", org2), QStringLiteral("0.5"));
    EXPECT_EQ(value(db(), "ring_money", unbound), QStringLiteral("1"));
    EXPECT_EQ(value(db(), "org", unbound), QStringLiteral("2"));
    EXPECT_EQ(value(db(), "ring_money", nobodys), QStringLiteral("7"));
    EXPECT_EQ(value(db(), "org", nobodys), QStringLiteral("0"));

    QStringList notices;
    const RatingResult empty = rate(QDate(2026, 11, 1), QDate(2026, 11, 30), kAllOrganisationsKey, &notices);
    EXPECT_EQ(empty.outcome, RatingResult::Outcome::NothingFound);
    EXPECT_EQ(notices, QStringList{QStringLiteral("Поиск данных: За выбранный период времени ничего не найдено")});

    RatingOptions options;
    options.from = options.to = QDate(2026, 12, 14);
    options.fast = GetParam();
    EXPECT_EQ(RunRating(db(), UserRight::User, options).outcome, RatingResult::Outcome::NotAdmin);
    EXPECT_EQ(value(db(), "ring_money", org1), QStringLiteral("7"));

    options.orgKey = QStringLiteral("1 or 1=1");
    EXPECT_THROW(RunRating(db(), UserRight::Administrator, options), AppError);
}

TEST_P(RatingRun, AFailureWhilePricingIsError5000AndCancelKeepsWhatWasDone)
{
    CodeRow code;
    code.mask = QStringLiteral("8017");
    AddCode(db(), code);
    for (int i = 0; i < 3; ++i)
        AddPhone(db(), {QStringLiteral("2026-12-14 12:00:00"), QStringLiteral("8017123")});
    db().ExecSql(QStringLiteral("rename table holidays to holidays_away"));
    try {
        rate(QDate(2026, 12, 14), QDate(2026, 12, 14));
        ADD_FAILURE() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ошибка № 5000 Ошибка № 129 "))) << e.what();
    }
    db().ExecSql(QStringLiteral("rename table holidays_away to holidays"));

    RatingOptions options;
    options.from = options.to = QDate(2026, 12, 14);
    options.fast = GetParam();
    JobHooks hooks;
    hooks.cancelled = [] { return true; };
    EXPECT_EQ(RunRating(db(), UserRight::Administrator, options, hooks).outcome, RatingResult::Outcome::Cancelled);
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_phone where ring_money=7")), 3);

    // An import asked for while the rating runs is refused; the rating goes on.
    hooks.cancelled = nullptr;
    bool refused = false;
    hooks.progress = [&](qint64, qint64) {
        try {
            RunImport(db(), ImportOptions{});
        } catch (const JobBusyError &) {
            refused = true;
        }
    };
    EXPECT_EQ(RunRating(db(), UserRight::Administrator, options, hooks).outcome, RatingResult::Outcome::Done);
    EXPECT_TRUE(refused);
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_phone where ring_money=1.38")), 3);
}

// A price update the server refuses, among batches that several writers share: in the
// middle (raised when its writer is handed the next batch) and in the last batch (raised
// only by the final wait). The rating ends with error 5000 (not a hang, not "done"), the
// refused call keeps its old price, and what was written before stays.
TEST_P(RatingRun, APriceUpdateTheServerRefusesIsError5000)
{
    CodeRow code;
    code.mask = QStringLiteral("8017");
    AddCode(db(), code);
    for (const int refused : {8, 19}) {
        SCOPED_TRACE(refused);
        db().ExecSql(QStringLiteral("delete from ats_phone"));
        tdb().clearLog();
        QList<qint64> ids;
        for (int i = 0; i < 20; ++i)
            ids << AddPhone(db(), {QStringLiteral("2026-12-14 12:00:00"), QStringLiteral("8017123")});
        db().ExecSql(QStringLiteral("create trigger refuse_price before update on ats_phone for each row begin "
                                    "if new.ring_money<>old.ring_money and old.id_phone=") +
                     QString::number(ids[refused]) +
                     QStringLiteral(" then signal sqlstate '45000' set message_text='price refused'; end if; end"));
        RatingOptions options;
        options.from = options.to = QDate(2026, 12, 14);
        options.fast = GetParam();
        options.priceBatch = 2; // ten batches, so every writer has some
        try {
            RunRating(db(), UserRight::Administrator, options);
            ADD_FAILURE() << "no error";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ошибка № 5000 "))) << e.what();
            EXPECT_TRUE(e.text().contains(QStringLiteral("price refused"))) << e.what();
        }
        db().ExecSql(QStringLiteral("drop trigger refuse_price"));
        EXPECT_EQ(value(db(), "ring_money", ids[refused]), QStringLiteral("7"));
        EXPECT_NE(value(db(), "ring_money", ids[0]), QStringLiteral("7"));
        EXPECT_TRUE(
            tdb().logLines().join(QLatin1Char('\n')).contains(QStringLiteral(", Ошибка № 2, update ats_phone")));
    }
}

TEST_P(RatingRun, ACallWhoseDateCannotBeReadIsLoggedAndLeftAsItIs)
{
    CodeRow code;
    code.mask = QStringLiteral("8017");
    AddCode(db(), code);
    const qint64 unreadable = AddPhone(db(), {QStringLiteral("2026-12-00 12:00:00"), QStringLiteral("8017123")});
    const qint64 fine = AddPhone(db(), {QStringLiteral("2026-12-14 12:00:00"), QStringLiteral("8017123")});
    ASSERT_EQ(value(db(), "cast(ats_DateTime as char)", unreadable), QStringLiteral("2026-12-00 12:00:00"));

    const RatingResult result = rate(QDate(2026, 11, 1), QDate(2026, 12, 31));
    EXPECT_EQ(result.outcome, RatingResult::Outcome::Done);
    EXPECT_EQ(result.rows, 2);
    EXPECT_EQ(value(db(), "ring_money", unreadable), QStringLiteral("7"));
    EXPECT_EQ(value(db(), "year(DTarification)", unreadable), QStringLiteral("0"));
    EXPECT_EQ(value(db(), "ring_money", fine), QStringLiteral("1.38"));
    const QStringList log = tdb().logLines();
    ASSERT_EQ(log.size(), 1) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[0].contains(QStringLiteral(", Ошибка № 378 тарификации ")));
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("\"2026-12-00 12:00:00\" (id_phone ") + QString::number(unreadable) +
                                QLatin1Char(')')))
        << log[0].toStdString();
}

TEST_P(RatingRun, ProgressComesDuringABatchNotOnlyAfterIt)
{
    CodeRow code;
    code.mask = QStringLiteral("8017");
    AddCode(db(), code);
    QStringList rows;
    for (int i = 0; i < 2500; ++i)
        rows << QStringLiteral("(\"2026-12-14 12:00:00\", \"8017%1\", 1, 60)").arg(i);
    db().ExecSql(QStringLiteral("insert into ats_phone (ats_DateTime, CallNumb, tarPlan, SpeakTimeSec) values ") +
                 rows.join(QLatin1Char(',')));

    RatingOptions options;
    options.from = options.to = QDate(2026, 12, 14);
    options.fast = GetParam();
    std::vector<qint64> pricing; // progress of the pricing (total: the period's calls)
    JobHooks hooks;
    hooks.progress = [&](qint64 done, qint64 total) {
        if (total == 2500)
            pricing.push_back(done);
    };
    EXPECT_EQ(RunRating(db(), UserRight::Administrator, options, hooks).outcome, RatingResult::Outcome::Done);
    ASSERT_FALSE(pricing.empty());
    EXPECT_EQ(pricing.back(), 2500);
    qint64 before = 0;
    for (qint64 done : pricing) {
        EXPECT_LE(done - before, 1000) << "no progress between " << before << " and " << done;
        before = done;
    }
}

TEST_P(RatingRun, ThePeriodTakesItsWholeDaysThroughTheDateIndex)
{
    CodeRow code;
    code.mask = QStringLiteral("8017");
    AddCode(db(), code);
    const struct {
        const char *dateTime;
        bool rated;
    } cases[] = {
        {"2026-12-13 23:59:59", false}, // the day before
        {"2026-12-14 00:00:00", true},  // the first day's first second
        {"2026-12-20 23:59:59", true},  // the last day's last second
        {"2026-12-21 00:00:00", false}, // the day after
    };
    std::vector<qint64> ids;
    for (const auto &c : cases)
        ids.push_back(AddPhone(db(), {QString::fromLatin1(c.dateTime), QStringLiteral("8017123")}));

    const RatingResult result = rate(QDate(2026, 12, 14), QDate(2026, 12, 20));
    EXPECT_EQ(result.rows, 2);
    EXPECT_EQ(result.rated, 2);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(value(db(), "year(DTarification)<>0", ids[i]), cases[i].rated ? "1" : "0") << cases[i].dateTime;

    // the calls are read by a range on ats_DateTime, which its index can serve
    const QString from = RatingCallsFrom(QDate(2026, 12, 14), QDate(2026, 12, 20), QStringLiteral("2"));
    EXPECT_TRUE(
        from.contains(QStringLiteral("ph.ats_DateTime >= \"2026-12-14\" and ph.ats_DateTime < \"2026-12-21\" ")))
        << from.toStdString();
    EXPECT_TRUE(from.endsWith(QStringLiteral(" and ph.org=2 "))) << from.toStdString();
    QSqlQuery q = db().newQuery();
    db().OpenSql(q, QStringLiteral("explain select id_phone") + from, true);
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value("possible_keys").toString().contains(QStringLiteral("ats_DateTime")))
        << q.value("possible_keys").toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Paths, RatingRun, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "fast" : "reference"; });

} // namespace rating
