// Re-sorting a grid's query text by its sort marks.
#include "shared/core/gridsort.h"
#include "shared/core/sqlgridmodel.h"

#include <gtest/gtest.h>

TEST(GridSort, RewritesOrderByAndKeepsLimit)
{
    const struct {
        const char *sql;
        QList<SortMark> marks;
        const char *expected;
    } cases[] = {
        // no ORDER BY and no marks: unchanged
        {"select * from ats_phone where id_org=1", {}, "select * from ats_phone where id_org=1"},
        // the last mark removed: the ORDER BY goes
        {"select * from t\norder by a desc", {}, "select * from t"},
        // ORDER BY and LIMIT, re-sorted by date: text before ORDER BY, the new line, the LIMIT line
        {"  select id, date from ats_phone order by id desc limit 10  ",
         {{"date", false}},
         "select id, date from ats_phone\norder by date asc\nlimit 10"},
        // two marks in marking order: a with the down marker, b with the up marker
        {"select a, b from t", {{"a", false}, {"b", true}}, "select a, b from t\norder by a asc, b desc"},
        // keywords in any case; a LIMIT without ORDER BY
        {"SELECT * FROM t LIMIT 5, 20", {{"x", true}}, "SELECT * FROM t\norder by x desc\nLIMIT 5, 20"},
        // the letters "order" inside a name, a string and a sub-query are not the clause
        {"select border, \"order by\" as s from t where id in (select id from u order by id limit 3) order by border",
         {{"border", false}},
         "select border, \"order by\" as s from t where id in (select id from u order by id limit 3)\norder by border "
         "asc"},
        // a field name that is not a plain identifier is quoted
        {"select count(*) from t", {{"count(*)", false}}, "select count(*) from t\norder by `count(*)` asc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuildSortedSql(QString::fromUtf8(c.sql), c.marks), QString::fromUtf8(c.expected)) << c.sql;
}

TEST(GridSort, StripOrderAndLimit)
{
    EXPECT_EQ(StripOrderAndLimit(QStringLiteral("select 1 limit 3")), QStringLiteral("select 1"));
    EXPECT_EQ(StripOrderAndLimit(QStringLiteral("select 1 order  by x limit 3")), QStringLiteral("select 1"));
    EXPECT_EQ(StripOrderAndLimit(QStringLiteral("select orders.id from orders")),
              QStringLiteral("select orders.id from orders"));
    EXPECT_EQ(FindTopLevelKeyword(QStringLiteral("select 'a\\'limit' limit 1"), QStringLiteral("limit")), 18);
}

TEST(GridSort, ReadWindows)
{
    EXPECT_EQ(SqlGridModel::windowSql(QStringLiteral(" select a from t order by a; "), 200, 100),
              QStringLiteral("select a from t order by a\nlimit 200, 100"));
    // a query with its own LIMIT is read through a derived table, so its LIMIT still holds
    EXPECT_EQ(SqlGridModel::windowSql(QStringLiteral("select a from t order by a limit 10"), 0, 100),
              QStringLiteral("select * from (select a from t order by a limit 10\n) as grid_rows limit 0, 100"));
    EXPECT_EQ(SqlGridModel::countSql(QStringLiteral("select a from t;")),
              QStringLiteral("select count(*) from (select a from t\n) as grid_rows"));
    EXPECT_FALSE(SqlGridModel::isWindowable(QStringLiteral("show databases")));
}
