#pragma once

#include <QDate>

namespace browsing {

// The controls of the period dialog and the period they give.
enum class PeriodMode { Day, Month, Quarter, Interval };

struct PeriodControls {
    PeriodMode mode = PeriodMode::Interval;
    QDate day;         // DateEdit
    int month = 1;     // cbMonth, 1..12
    int monthYear = 0; // ceMonthYear
    int quarter = 0;   // cbQuarter, 0..3
    int quarterYear = 0;
    QDate stDate;             // StDateEdit
    QDate edDate;             // EdDateEdit
    bool fromYear = false;    // "С начала года"
    bool fromQuarter = false; // "С начала квартала"
    bool fromMonth = false;   // "С начала месяца"

    // The controls of a new dialog (today's date given).
    static PeriodControls fresh(const QDate &today);
    // The controls set from a period (the initial mode); a null date means today.
    static PeriodControls fromPeriod(QDate start, QDate end, const QDate &today);

    // Which check boxes the mode enables.
    static bool fromYearEnabled(PeriodMode mode) { return mode != PeriodMode::Interval; }
    static bool fromQuarterEnabled(PeriodMode mode) { return mode == PeriodMode::Day || mode == PeriodMode::Month; }
    static bool fromMonthEnabled(PeriodMode mode) { return mode == PeriodMode::Day; }

    // The period the controls give.
    void compute(QDate &start, QDate &end) const;
};

// The first and the last day of the month of date.
QDate FirstOfMonth(const QDate &date);
QDate LastOfMonth(const QDate &date);

} // namespace browsing
