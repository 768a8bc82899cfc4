/*
 * Runs a real query through QueryRowSource and a small template to see that server types survive
 * the way to the page. Two rows with a sum, a float, a date and a null are laid out, and TextsOf
 * collects the printed texts for comparison. The log must stay empty, as expression faults would
 * be written there.
 */
#include "administration/reports/core/reportlayout.h"
#include "support/testdb.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace reports;

namespace {

class QueryRows : public DatabaseSuite {};

// Follows the order of the page's items, not of its text list, so the expected list below is in
// layout order.
QStringList TextsOf(const Page &page)
{
    QStringList out;
    for (const PageItem &item : page.items) {
        if (item.kind == PageItem::Kind::Text)
            out << page.texts.at(item.text);
    }
    return out;
}

} // namespace

TEST_F(QueryRows, ServerValuesReachTemplatesAsNumbersDatesAndTexts)
{
    QSqlQuery query = db().newQuery();
    db().OpenSql(query,
                 QStringLiteral("select 'Иванов' pe_name, sum(3725) sec, 12.5e0 ring_money, "
                                "cast('2024-03-05 14:07:09' as datetime) ats_DateTime, null IncomingMark "
                                "union all select 'Петров', sum(60), 1, cast('2024-03-06 00:00:00' as datetime), null"),
                 true);
    // The query is moved into the row source, so it must not be used here afterwards.
    QueryRowSource rows(std::move(query));
    EXPECT_EQ(rows.columnNames(), QStringList({"pe_name", "sec", "ring_money", "ats_DateTime", "IncomingMark"}));

    // Names are matched in any letter case. 3725 seconds print as 01:02:05, a null prints as
    // nothing and leaves the space before it, and COUNT skips nulls, which gives 0. The summary
    // adds 3725 + 60 = 3785 and takes the later date, printed in full because that text has no
    // dateformat.
    const Template report = ParseTemplate(
        QStringLiteral("talvora-report 1\nband detail height=5\n"
                       "  text x=0 y=0 w=50 h=5 value=\"[PE_NAME] [MYSECTOTIME(sec)] [incomingmark]\"\n"
                       "  text x=50 y=0 w=20 h=5 format=\"0.00\" value=\"[sec]/[ring_money]\"\n"
                       "  text x=70 y=0 w=40 h=5 dateformat=\"dd.MM.yy hh:mm\" value=\"[ats_DateTime]\"\n"
                       "band summary height=5\n"
                       "  text x=0 y=0 w=50 h=5 value=\"[SUM(sec)] [MAX(ats_DateTime)] [COUNT(IncomingMark)]\"\n"),
        QStringLiteral("query.frf"));
    const PreparedReport prepared = LayOutReport(report, rows, {}, LogFile(tdb().logPath()));
    ASSERT_EQ(prepared.pages.size(), 1u);
    EXPECT_EQ(TextsOf(prepared.pages[0]),
              QStringList({"Иванов 01:02:05 ", "3725.00/12.50", "05.03.24 14:07", "Петров 00:01:00 ", "60.00/1.00",
                           "06.03.24 00:00", "3785 06.03.2024 00:00:00 0"}));
    EXPECT_TRUE(tdb().logLines().isEmpty());
}
