// The search windows' queries: exact texts, escaping of user text, results on a real database.
#include "administration/browsing/core/calllist.h"
#include "administration/browsing/core/searches.h"
#include "shared/core/database.h"
#include "support/testdb.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace browsing {

namespace {

SearchCommon may2009(CallDirection direction = CallDirection::All, QString org = "all")
{
    SearchCommon c;
    c.dp1 = QDate(2009, 5, 1);
    c.dp2 = QDate(2009, 5, 31);
    c.direction = direction;
    c.orgKey = org;
    return c;
}

} // namespace

TEST(SearchText, ConditionsAndCommonParts)
{
    const QString period = " and date(ph.ats_DateTime) between \"2009-05-01\" and \"2009-05-31\" "
                           "and ph.ats_DateTime >= \"2009-05-01\" and ph.ats_DateTime < \"2009-06-01\" ";
    SearchCommon noPeriod = may2009();
    noPeriod.byPeriod = false;
    struct Case {
        QString got, condition;
    } cases[] = {
        {search::Department(4, may2009()), " where ph.departm=4" + period + "\r\n\r\n"},
        {search::Division(5, may2009(CallDirection::Outgoing)),
         " where ph.division=5" + period + " and trim(ph.IncomingMark) <> \"I\" \r\n\r\n"},
        {search::People(6, may2009(CallDirection::Incoming, "2")),
         " where ph.owner_ext=6" + period + " and trim(ph.IncomingMark) = \"I\"  and ph.org=2\r\n\r\n"},
        {search::Position(7, noPeriod), " where ph.doljnost=7\r\n\r\n"},
        {search::Duration(5, noPeriod), " where ph.SpeakTimeSec >=5* 60 \r\n\r\n"},
        {search::Line("  1_% ", noPeriod), " where ph.LineNumb like \"1_%\" \r\n\r\n"},
        {search::DialledNumbers({"8044", "8029"}, noPeriod),
         "  where  (ph.callNumb like \"8044%\" or ph.callNumb like \"8029%\" ) \r\n\r\n"},
        {search::DialledNumbers({"8\" or \"1"}, noPeriod), "  where  (ph.callNumb like \"8\\\" or \\\"1%\" ) \r\n\r\n"},
        {search::TarPlans({1, 3}, noPeriod), " where ph.tarPlan in (1,3) \r\n\r\n"},
        {search::Mobiles({"МТС", "a\"b"}, noPeriod),
         " where ph.id_Mask in (select idMask from phoneMask where Pdirection in (\"МТС\",\"a\\\"b\")) \r\n\r\n"},
        {search::InternalNumbers({"101", "102"}, {"8"}, may2009(CallDirection::Outgoing, "3")),
         "   where (ph.IntNumb =\"101\"  or ph.IntNumb =\"102\" )  and (ph.callnumb like \"8%\" ) "
         " and trim(ph.IncomingMark) <> \"I\" " +
             period + "\r\n\r\n and ph.org=3\r\n\r\n"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(c.got.startsWith(CallListSelect())) << c.got.toStdString();
        EXPECT_EQ(c.got.mid(CallListSelect().size()), c.condition);
    }
    EXPECT_EQ(search::PeopleListQuery("all"), "select distinct * from ats_people  order by name");
    EXPECT_EQ(search::PeopleListQuery("2"), "select distinct * from ats_people where org=2 order by name");
}

TEST(SearchText, ListSplitting)
{
    EXPECT_EQ(search::SplitPrefixes(" 8029, 8044 ,, ab "), QStringList({"AB", "8044", "8029"}));
    EXPECT_EQ(search::SplitPrefixes(" , "), QStringList());
    EXPECT_EQ(search::SplitNumberPrefixes("8 0, 7,,9,"), QStringList({"9", "7", "80"}));
    EXPECT_EQ(search::SplitInternalNumbers("101,102,103,104,10\r\n5,\r\n106,107"),
              QStringList({"101", "102", "103", "104", "105", "106", "107"}));
}

class SearchRun : public DatabaseSuite {
protected:
    static void SetUpTestSuite()
    {
        DatabaseSuite::SetUpTestSuite();
        if (!TestDatabase::available())
            return;
        db().ExecSql(
            "insert into ats_phone (ats_DateTime, IntNumb, LineNumb, CallNumb, SpeakTimeSec, IncomingMark) values "
            "('2009-05-02 10:00:00', 101, '12', '80291', 300, ''), "
            "('2009-05-03 10:00:00', 102, '1x', '80441', 299, 'I'), "
            "('2009-06-03 10:00:00', 105, '3', '17', 900, ''), "
            "('2009-05-04 10:00:00', 108, '1_', '8\\\"', 0, '')");
    }
    QStringList numbers(const QString &sql)
    {
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, sql, true);
        QStringList out;
        while (q.next())
            out << q.value("CallNumb").toString();
        out.sort();
        return out;
    }
};

TEST_F(SearchRun, QueriesFindTheirCalls)
{
    SearchCommon all = may2009();
    all.byPeriod = false;
    EXPECT_EQ(numbers(search::Duration(5, all)), QStringList({"17", "80291"}));
    EXPECT_EQ(numbers(search::Duration(5, may2009())), QStringList({"80291"}));
    EXPECT_EQ(numbers(search::DialledNumbers(search::SplitPrefixes("8029, 8044"), all)),
              QStringList({"80291", "80441"}));
    EXPECT_EQ(numbers(search::DialledNumbers({"8\""}, all)), QStringList({"8\""}));
    // The line list text is a LIKE pattern.
    EXPECT_EQ(numbers(search::Line("1_", all)), QStringList({"8\"", "80291", "80441"}));
    EXPECT_EQ(numbers(search::InternalNumbers(search::SplitInternalNumbers("101,102,103,104,10\r\n5,\r\n106,107"), {},
                                              may2009(CallDirection::Incoming))),
              QStringList({"80441"}));
}

} // namespace browsing
