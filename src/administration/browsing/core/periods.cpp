#include "administration/browsing/core/periods.h"

namespace browsing {

QDate FirstOfMonth(const QDate &date)
{
    return QDate(date.year(), date.month(), 1);
}

QDate LastOfMonth(const QDate &date)
{
    return QDate(date.year(), date.month(), date.daysInMonth());
}

PeriodControls PeriodControls::fresh(const QDate &today)
{
    PeriodControls c;
    c.mode = PeriodMode::Interval;
    c.month = 1;
    c.quarter = 0;
    c.monthYear = today.year();
    c.quarterYear = today.year();
    c.day = today;
    c.stDate = FirstOfMonth(today);
    c.edDate = LastOfMonth(today);
    return c;
}

PeriodControls PeriodControls::fromPeriod(QDate start, QDate end, const QDate &today)
{
    if (!start.isValid())
        start = today;
    if (!end.isValid())
        end = today;
    PeriodControls c = fresh(today);
    c.stDate = start;
    c.edDate = end;
    c.mode = PeriodMode::Interval;
    c.day = end;
    const bool startFirst = start.day() == 1;
    const bool endLast = end == LastOfMonth(end);
    const int sm = start.month();
    const bool startMonthFits = sm == end.month() || sm == 1 || sm % 3 == 1;
    if (start == end || (startFirst && startMonthFits && !endLast))
        c.mode = PeriodMode::Day;
    c.month = end.month();
    c.monthYear = end.year();
    if (endLast && startFirst && startMonthFits)
        c.mode = PeriodMode::Month;
    c.quarter = (end.month() - 1) / 3;
    c.quarterYear = end.year();
    if (end.month() % 3 == 0 && sm % 3 == 1 && endLast && startFirst)
        c.mode = PeriodMode::Quarter;
    // The three check boxes exclude each other: the last one checked stays.
    if (fromMonthEnabled(c.mode) && startFirst && sm == end.month() && end.day() != 1) {
        c.fromMonth = true;
    }
    if (fromQuarterEnabled(c.mode) && startFirst && sm % 3 == 1 && c.quarter != 0 && sm != end.month()) {
        c.fromQuarter = true;
        c.fromMonth = false;
    }
    if (fromYearEnabled(c.mode) && startFirst && sm == 1 && c.quarter != 0) {
        c.fromYear = true;
        c.fromQuarter = c.fromMonth = false;
    }
    return c;
}

void PeriodControls::compute(QDate &start, QDate &end) const
{
    const auto quarterStart = [](int year, int month) { return QDate(year, (month - 1) / 3 * 3 + 1, 1); };
    switch (mode) {
    case PeriodMode::Interval:
        start = stDate;
        end = edDate;
        return;
    case PeriodMode::Day:
        end = day;
        if (fromYear)
            start = QDate(day.year(), 1, 1);
        else if (fromQuarter)
            start = quarterStart(day.year(), day.month());
        else if (fromMonth)
            start = FirstOfMonth(day);
        else
            start = day;
        return;
    case PeriodMode::Month: {
        const QDate first(monthYear, month, 1);
        end = LastOfMonth(first);
        if (fromYear)
            start = QDate(monthYear, 1, 1);
        else if (fromQuarter)
            start = quarterStart(monthYear, month);
        else
            start = first;
        return;
    }
    case PeriodMode::Quarter: {
        const QDate first(quarterYear, quarter * 3 + 1, 1);
        end = LastOfMonth(first.addMonths(2));
        start = fromYear ? QDate(quarterYear, 1, 1) : first;
        return;
    }
    }
}

} // namespace browsing
