#pragma once

#include <QDate>
#include <QList>
#include <QString>

class Database;

namespace browsing {

// The points of the chart window: 31 days of a month or 12 months of a year.

// One row of a chart query: the day (or month) and its outgoing calls.
struct ChartRow {
    int index = 0; // 1-based day of the month or month of the year
    qint64 calls = 0;
    double money = 0;
    qint64 seconds = 0;
};

// One bar: zero until a row fills it.
struct ChartPoint {
    int index = 0;
    qint64 calls = 0;
    double money = 0;
    qint64 seconds = 0;
};

struct ChartData {
    QList<ChartPoint> points; // index 1..count, in order
    qint64 calls = 0;
    // The money total in ten-thousandths: each point's money × 10000 rounded, then summed.
    qint64 money10000 = 0;
    qint64 seconds = 0;
    double money() const { return double(money10000) / 10000.0; }
};

inline constexpr int MonthChartPoints = 31;
inline constexpr int YearChartPoints = 12;

// The points 1..count filled from the rows (a later row of the same index replaces an
// earlier one; a row outside 1..count is left out) and their totals.
ChartData AggregateChart(int count, const QList<ChartRow> &rows);

// "hh:mm:ss": hours at least two digits (may exceed 23); a negative count gives "00:00:00".
QString ChartSecondsText(qint64 seconds);
// "Январь" … "Декабрь"; empty outside 1..12.
QString ChartMonthName(int month);
// Its three-letter form ("Янв"), the labels of the year chart, which fit under twelve bars.
QString ChartMonthShortName(int month);
// The money of the title: "1 234.56р.".
QString ChartMoneyText(double money);
// The first line of the title after the period's text: "Звонков: 3, на сумму: 1.50р.,   \"00:05:00\" часов.".
QString ChartTotalsText(const ChartData &data);

// The per-employee chart: one bar per employee, in one of three measures.
enum class ChartMeasure { Calls, Minutes, Money };

struct PeopleChartRow {
    QString name;
    qint64 calls = 0;
    double money = 0;
    qint64 seconds = 0;
};

// The outgoing calls of the period per employee (PeopleChartQuery), in no order.
QList<PeopleChartRow> ReadPeopleChart(Database &db, const QDate &start, const QDate &end, const QString &orgKey);
// A row's value in the measure: calls, minutes (seconds / 60) or money.
double ChartMeasureValue(const PeopleChartRow &row, ChartMeasure measure);
// The measure's name in the chooser ("Звонки", "Минуты", "Деньги") and on the value axis
// ("Звонков", "Минут", "Сумма, р.").
QString ChartMeasureName(ChartMeasure measure);
QString ChartMeasureAxisTitle(ChartMeasure measure);
// The decimals of its values: none for calls, one for minutes, two for money.
int ChartMeasureDecimals(ChartMeasure measure);
// The rows ordered by the measure, largest first (equal values by name), with names made
// unique (a second "Не определено" becomes "Не определено (2)"): one bar per name.
QList<PeopleChartRow> PeopleChartOrder(QList<PeopleChartRow> rows, ChartMeasure measure);

} // namespace browsing
