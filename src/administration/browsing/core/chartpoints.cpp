#include "administration/browsing/core/chartpoints.h"

#include "shared/core/numberformat.h"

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

} // namespace browsing
