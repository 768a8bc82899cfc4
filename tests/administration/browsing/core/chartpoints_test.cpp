// The chart window's points: 31 days or 12 months filled from the query rows, the totals
// and the title's texts.
#include "administration/browsing/core/chartpoints.h"

#include <gtest/gtest.h>

namespace browsing {

namespace {
QList<qint64> callsOf(const ChartData &data)
{
    QList<qint64> calls;
    for (const ChartPoint &p : data.points)
        calls << p.calls;
    return calls;
}
} // namespace

TEST(ChartPoints, FillsEveryPointInOrderWithZerosForTheGaps)
{
    QList<qint64> february(MonthChartPoints, 0);
    february[0] = 4;
    february[27] = 2;
    QList<qint64> months(YearChartPoints, 0);
    months[11] = 5;
    months[4] = 1;
    const struct {
        const char *name;
        int count;
        QList<ChartRow> rows;
        QList<qint64> calls;
    } cases[] = {
        // A month whose days came unordered; days 29 to 31 do not exist and stay 0.
        {"february", MonthChartPoints, {{28, 2, 0, 0}, {1, 4, 0, 0}}, february},
        // The year's months, newest first as the query may give them.
        {"year", YearChartPoints, {{12, 5, 0, 0}, {5, 1, 0, 0}}, months},
        // Rows outside the points are left out.
        {"outside",
         YearChartPoints,
         {{0, 9, 0, 0}, {13, 9, 0, 0}, {5, 1, 0, 0}},
         QList<qint64>(months).mid(0, 11) << 0},
        {"empty", MonthChartPoints, {}, QList<qint64>(MonthChartPoints, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ChartData data = AggregateChart(c.count, c.rows);
        ASSERT_EQ(data.points.size(), c.count);
        EXPECT_EQ(data.points.first().index, 1);
        EXPECT_EQ(data.points.last().index, c.count);
        EXPECT_EQ(callsOf(data), c.calls);
    }
}

TEST(ChartPoints, TotalsRoundEachPointsMoneyToTenThousandths)
{
    const ChartData data =
        AggregateChart(MonthChartPoints, {{1, 2, 1.00006, 60}, {2, 1, 2.00004, 3599}, {31, 3, 0.33333, 3602}});
    EXPECT_EQ(data.calls, 6);
    // 10000.6 rounds up, 20000.4 down, 3333.3 down.
    EXPECT_EQ(data.money10000, 10001 + 20000 + 3333);
    EXPECT_DOUBLE_EQ(data.money(), 3.3334);
    EXPECT_EQ(data.seconds, 7261);
    EXPECT_EQ(ChartTotalsText(data), "Звонков: 6, на сумму: 3.33р.,   \"02:01:01\" часов.");
}

TEST(ChartPoints, TitleTexts)
{
    EXPECT_EQ(ChartSecondsText(0), "00:00:00");
    EXPECT_EQ(ChartSecondsText(59), "00:00:59");
    EXPECT_EQ(ChartSecondsText(3600 * 125 + 61), "125:01:01");
    EXPECT_EQ(ChartSecondsText(-5), "00:00:00");
    EXPECT_EQ(ChartMonthName(1), "Январь");
    EXPECT_EQ(ChartMonthName(12), "Декабрь");
    EXPECT_EQ(ChartMonthName(0), "");
    EXPECT_EQ(ChartMonthName(13), "");
    EXPECT_EQ(ChartMoneyText(1234567.125), "1 234 567.13р.");
}

// The per-employee chart: ordered by the chosen measure, largest first, equal values by
// name; every name once, so that each employee keeps a bar of his own.
TEST(ChartPoints, PeopleChartOrderByMeasure)
{
    const QList<PeopleChartRow> rows = {
        {"Петров", 5, 1.5, 600}, {"Иванов", 5, 9.25, 60}, {"Не определено", 1, 0, 1200}, {"Не определено", 7, 2, 30}};
    const struct {
        ChartMeasure measure;
        QStringList names;
        QList<double> values;
    } cases[] = {
        {ChartMeasure::Calls, {"Не определено", "Иванов", "Петров", "Не определено (2)"}, {7, 5, 5, 1}},
        {ChartMeasure::Minutes, {"Не определено", "Петров", "Иванов", "Не определено (2)"}, {20, 10, 1, 0.5}},
        {ChartMeasure::Money, {"Иванов", "Не определено", "Петров", "Не определено (2)"}, {9.25, 2, 1.5, 0}},
    };
    for (const auto &c : cases) {
        QStringList names;
        QList<double> values;
        for (const PeopleChartRow &r : PeopleChartOrder(rows, c.measure)) {
            names << r.name;
            values << ChartMeasureValue(r, c.measure);
        }
        EXPECT_EQ(names, c.names) << ChartMeasureName(c.measure).toStdString();
        EXPECT_EQ(values, c.values) << ChartMeasureName(c.measure).toStdString();
    }
    EXPECT_EQ(ChartMeasureAxisTitle(ChartMeasure::Money), "Сумма, р.");
    EXPECT_EQ(ChartMeasureDecimals(ChartMeasure::Minutes), 1);
}

} // namespace browsing
