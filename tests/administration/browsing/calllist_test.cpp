// The call list: its query on a real database, quick periods, organisations, totals, the period dialog's logic.
#include "calllist.h"
#include "apperror.h"
#include "database.h"
#include "periods.h"
#include "testdb.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

class CallList : public DatabaseSuite {
protected:
    static void SetUpTestSuite()
    {
        DatabaseSuite::SetUpTestSuite();
        if (!TestDatabase::available())
            return;
        db().ExecSql("delete from ats_org");
        db().ExecSql("delete from ats_people");
        db().ExecSql("insert into ats_org (id, NameOrg, current) values (1, 'Beta  ', 0), (2, 'Alpha', 1), (3, 'Gamma', 0)");
        db().ExecSql("insert into ats_people (id_people, name) values (7, 'Ivanov')");
        db().ExecSql("insert into ats_phone (ats_DateTime, org, owner_ext, CallNumb, SpeakTimeSec) values "
                     "('2009-05-01 00:00:00', 1, 7, '8101', 10), ('2009-05-31 23:59:59', 2, 0, '8102', 20), "
                     "('2009-06-01 00:00:00', 1, 7, '8103', 30), ('2009-04-30 23:59:59', 1, 0, '8104', 40)");
    }
    QStringList numbers(const QString &sql)
    {
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, sql, true);
        QStringList out;
        while (q.next())
            out << q.value("CallNumb").toString() + "/" + q.value("org_name").toString() + "/" +
                       q.value("pe_name").toString();
        out.sort();
        return out;
    }
};

TEST_F(CallList, QueryForAllOrganisationsAndForOne)
{
    const QString all = CallListQuery(QDate(2009, 5, 1), QDate(2009, 5, 31), "100");
    EXPECT_EQ(all, CallListSelect() + " where date(ph.ats_DateTime) between \"2009-05-01\" and \"2009-05-31\" "
                       "and ph.ats_DateTime >= \"2009-05-01\" and ph.ats_DateTime < \"2009-06-01\"  \r\n\r\n");
    EXPECT_TRUE(CallListSelect().startsWith("select ph.*, ifNull(dp.name,\"???\") dp_name,"));
    EXPECT_TRUE(CallListSelect().endsWith("left outer join phoneMask pm on pm.idMask=ph.id_mask"));
    EXPECT_EQ(numbers(all), QStringList({"8101/Beta  /Ivanov", "8102/Alpha/???"}));

    const QString one = CallListQuery(QDate(2009, 5, 1), QDate(2009, 6, 30), "1");
    EXPECT_TRUE(one.endsWith("< \"2009-07-01\"  and ph.org=1 \r\n\r\n"));
    EXPECT_EQ(numbers(one), QStringList({"8101/Beta  /Ivanov", "8103/Beta  /Ivanov"}));
    EXPECT_THROW(CallListQuery(QDate(2009, 5, 1), QDate(2009, 5, 1), "1 or 1=1"), AppError);
}

TEST_F(CallList, OrganisationListTotalsAndCaption)
{
    const OrgList orgs = LoadOrgList(db());
    EXPECT_EQ(orgs.names, QStringList({"<ВСЕ>", "Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(orgs.keys, QStringList({"100", "2", "1", "3"}));
    EXPECT_EQ(orgs.selected, 1);

    const CallTotals totals = ReadCallTotals(db());
    EXPECT_EQ(totals.count, 4);
    EXPECT_EQ(TotalsCaption(totals), "Talvora. Всего звонков: 4 (30.04.09-01.06.09)");
    EXPECT_EQ(TotalsStatusText(totals, false, {}, {}), "Всего звонков в базе данных: 4 (с 30.04.2009 по 01.06.2009)");
    EXPECT_EQ(TotalsStatusText(totals, true, QDateTime(QDate(2009, 5, 1), QTime()), QDateTime(QDate(2009, 5, 2), QTime())),
              "Выбран период:  с 01.05.2009 по 02.05.2009 ");
    EXPECT_EQ(SecondsFooterText(3 * 3600 + 5 * 60 + 7), "03:05:07");
    EXPECT_EQ(SecondsFooterText(123 * 3600), "123:00:00");
}

TEST_F(CallList, EmptyOrganisationTableGivesAnEmptySelector)
{
    auto other = tdb().connectAgain(tdb().home() + "other.log");
    other->ExecSql("create temporary table ats_org (id int, NameOrg varchar(10), current int)");
    EXPECT_TRUE(LoadOrgList(*other).isEmpty());
}

TEST(Periods, QuickPeriodBounds)
{
    const QDateTime now(QDate(2026, 12, 17), QTime(10, 30)); // a Thursday
    struct Case {
        int tag;
        QDate start, end;
    } cases[] = {
        {ptToday, {2026, 12, 17}, {2026, 12, 17}}, {ptYesterday, {2026, 12, 16}, {2026, 12, 16}},
        {ptWeek, {2026, 12, 14}, {2026, 12, 17}},  {ptMonth, {2026, 12, 1}, {2026, 12, 17}},
        {ptYear, {2026, 1, 1}, {2026, 12, 17}},    {ptAll, {2000, 1, 1}, {2026, 12, 17}},
    };
    for (const Case &c : cases) {
        QDateTime start, end;
        ASSERT_TRUE(PeriodMenuBounds(c.tag, now, start, end));
        EXPECT_EQ(start.date(), c.start) << c.tag;
        EXPECT_EQ(end.date(), c.end) << c.tag;
    }
}

TEST(Periods, DialogInitialModeAndComputedBounds)
{
    const QDate today(2026, 12, 17);
    struct Case {
        QDate start, end;
        PeriodMode mode;
        int check; // 0 none, 1 year, 2 quarter, 3 month
        QDate gotStart, gotEnd;
    } cases[] = {
        {{2009, 5, 1}, {2009, 5, 31}, PeriodMode::Month, 0, {2009, 5, 1}, {2009, 5, 31}},
        {{2009, 4, 1}, {2009, 5, 31}, PeriodMode::Month, 2, {2009, 4, 1}, {2009, 5, 31}},
        {{2009, 1, 1}, {2009, 12, 31}, PeriodMode::Quarter, 1, {2009, 1, 1}, {2009, 12, 31}},
        {{2009, 10, 1}, {2009, 12, 31}, PeriodMode::Quarter, 0, {2009, 10, 1}, {2009, 12, 31}},
        {{2009, 5, 7}, {2009, 5, 7}, PeriodMode::Day, 0, {2009, 5, 7}, {2009, 5, 7}},
        {{2009, 5, 1}, {2009, 5, 7}, PeriodMode::Day, 3, {2009, 5, 1}, {2009, 5, 7}},
        {{2009, 5, 3}, {2009, 6, 7}, PeriodMode::Interval, 0, {2009, 5, 3}, {2009, 6, 7}},
    };
    for (const Case &c : cases) {
        const PeriodControls controls = PeriodControls::fromPeriod(c.start, c.end, today);
        EXPECT_EQ(controls.mode, c.mode) << c.start.toString().toStdString();
        EXPECT_EQ(int(controls.fromYear) + 2 * controls.fromQuarter + 3 * controls.fromMonth, c.check)
            << c.start.toString().toStdString();
        QDate start, end;
        controls.compute(start, end);
        EXPECT_EQ(start, c.gotStart);
        EXPECT_EQ(end, c.gotEnd);
    }
    // May 2009 with "С начала квартала"; 4th quarter with "С начала года".
    PeriodControls c = PeriodControls::fresh(today);
    c.mode = PeriodMode::Month;
    c.month = 5;
    c.monthYear = 2009;
    c.fromQuarter = true;
    QDate start, end;
    c.compute(start, end);
    EXPECT_EQ(start, QDate(2009, 4, 1));
    EXPECT_EQ(end, QDate(2009, 5, 31));
    c.mode = PeriodMode::Quarter;
    c.quarter = 3;
    c.quarterYear = 2009;
    c.fromQuarter = false;
    c.fromYear = true;
    c.compute(start, end);
    EXPECT_EQ(start, QDate(2009, 1, 1));
    EXPECT_EQ(end, QDate(2009, 12, 31));
    // A null date stands for today.
    EXPECT_EQ(PeriodControls::fromPeriod({}, {}, today).mode, PeriodMode::Day);
}

TEST(CellColours, LongCallsAndPrefix)
{
    EXPECT_TRUE(IsLongCall(600, 10));
    EXPECT_FALSE(IsLongCall(599, 10));
    qint64 s = 0;
    EXPECT_TRUE(MinutesTextToSeconds("10:00", s));
    EXPECT_EQ(s, 600);
    EXPECT_TRUE(MinutesTextToSeconds("01:00:05", s));
    EXPECT_EQ(s, 3605);
    EXPECT_TRUE(MinutesTextToSeconds("42", s));
    EXPECT_EQ(s, 42);
    EXPECT_FALSE(MinutesTextToSeconds("1:x", s));
    EXPECT_TRUE(HasHighlightPrefix("8105", "810"));
    EXPECT_TRUE(HasHighlightPrefix("123", ""));
    EXPECT_FALSE(HasHighlightPrefix("81", "810"));
}
