#include "administration/browsing/core/chartpoints.h"

#include "administration/browsing/core/reportqueries.h"
#include "shared/core/database.h"
#include "shared/core/numberformat.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>

namespace browsing {

ChartData AggregateChart(int count, const QList<ChartRow> &rows)
{
    ChartData data;
    data.points.resize(qMax(count, 0));
    for (int i = 0; i < data.points.size(); ++i)
        data.points[i].index = i + 1;
    for (const ChartRow &row : rows) {
        if (row.index < 1 || row.index > count)
            continue;
        ChartPoint &p = data.points[row.index - 1];
        p.calls = row.calls;
        p.money = row.money;
        p.seconds = row.seconds;
    }
    for (const ChartPoint &p : std::as_const(data.points)) {
        data.calls += p.calls;
        data.money10000 += qint64(std::llround(p.money * 10000.0));
        data.seconds += p.seconds;
    }
    return data;
}

QString ChartSecondsText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':') + two(seconds % 60);
}

QString ChartMonthShortName(int month)
{
    static const std::array<const char *, 12> names = {"Янв", "Фев", "Мар", "Апр", "Май", "Июн",
                                                       "Июл", "Авг", "Сен", "Окт", "Ноя", "Дек"};
    if (month < 1 || month > 12)
        return {};
    return QString::fromUtf8(names[size_t(month - 1)]);
}

QString ChartMonthName(int month)
{
    static const std::array<const char *, 12> names = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                                       "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    if (month < 1 || month > 12)
        return {};
    return QString::fromUtf8(names[size_t(month - 1)]);
}

QString ChartMoneyText(double money)
{
    return FormatFloat(QStringLiteral("# ### ### ### ##0.00р."), money);
}

QString ChartTotalsText(const ChartData &data)
{
    return QStringLiteral("Звонков: ") + QString::number(data.calls) + QStringLiteral(", на сумму: ") +
           ChartMoneyText(data.money()) + QStringLiteral(",  ") + QStringLiteral(" \"") +
           ChartSecondsText(data.seconds) + QStringLiteral("\" часов.");
}

QList<PeopleChartRow> ReadPeopleChart(Database &db, const QDate &start, const QDate &end, const QString &orgKey)
{
    QSqlQuery q = db.newQuery();
    db.OpenSql(q, PeopleChartQuery(start, end, orgKey), true);
    QList<PeopleChartRow> rows;
    while (q.next()) {
        PeopleChartRow row;
        row.name = q.value(QStringLiteral("pe_name")).toString().trimmed();
        row.calls = q.value(QStringLiteral("kol")).toLongLong();
        row.money = q.value(QStringLiteral("summa")).toDouble();
        row.seconds = q.value(QStringLiteral("sec")).toLongLong();
        rows << row;
    }
    return rows;
}

double ChartMeasureValue(const PeopleChartRow &row, ChartMeasure measure)
{
    switch (measure) {
    case ChartMeasure::Calls:
        return double(row.calls);
    case ChartMeasure::Minutes:
        return double(row.seconds) / 60.0;
    case ChartMeasure::Money:
        return row.money;
    }
    return 0;
}

QString ChartMeasureName(ChartMeasure measure)
{
    switch (measure) {
    case ChartMeasure::Calls:
        return QStringLiteral("Звонки");
    case ChartMeasure::Minutes:
        return QStringLiteral("Минуты");
    case ChartMeasure::Money:
        return QStringLiteral("Деньги");
    }
    return {};
}

QString ChartMeasureAxisTitle(ChartMeasure measure)
{
    switch (measure) {
    case ChartMeasure::Calls:
        return QStringLiteral("Звонков");
    case ChartMeasure::Minutes:
        return QStringLiteral("Минут");
    case ChartMeasure::Money:
        return QStringLiteral("Сумма, р.");
    }
    return {};
}

int ChartMeasureDecimals(ChartMeasure measure)
{
    return measure == ChartMeasure::Calls ? 0 : measure == ChartMeasure::Minutes ? 1 : 2;
}

QList<PeopleChartRow> PeopleChartOrder(QList<PeopleChartRow> rows, ChartMeasure measure)
{
    std::stable_sort(rows.begin(), rows.end(), [measure](const PeopleChartRow &a, const PeopleChartRow &b) {
        const double va = ChartMeasureValue(a, measure), vb = ChartMeasureValue(b, measure);
        if (va != vb)
            return va > vb;
        return a.name.localeAwareCompare(b.name) < 0;
    });
    QHash<QString, int> seen;
    for (PeopleChartRow &row : rows) {
        const int n = ++seen[row.name];
        if (n > 1)
            row.name += QStringLiteral(" (%1)").arg(n);
    }
    return rows;
}

} // namespace browsing
