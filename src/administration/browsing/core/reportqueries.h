#pragma once

#include "administration/browsing/core/searches.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class Database;

namespace browsing {

// The queries and variables of the "Печать" menu's reports. Each query is built here
// from typed values; every outside value reaches the SQL quoted. The period of a report
// is a range of whole days on ph.ats_DateTime itself, so that its index serves.

// What a report asks for before it runs.
enum class ReportInput {
    Period,      // a period (and the main window's organisation, unless the report ignores it)
    Year,        // a year from the list of years with outgoing calls
    Dialog,      // its own dialog (employee, lines, prefixes)
    CurrentList, // nothing: the call list's own query
};

struct ReportDescriptor {
    QString name;         // the template's name without extension, e.g. "printDep_sum"
    QString caption;      // the menu item's caption
    QString templateFile; // the template file of shablon/
    ReportInput input = ReportInput::Period;
    bool setsSumma = false; // the variable `summa` = 0
    bool setsTotal = false; // the variable `total` = 0
};

// Every menu report, in menu order.
const QList<ReportDescriptor> &ReportDescriptors();
// The report of a name (any case), or nullptr.
const ReportDescriptor *FindReport(const QString &name);

// "ph.ats_DateTime >= \"start\" and ph.ats_DateTime < \"end + 1 day\" ": the whole days
// start..end. Raises AppError for an invalid date.
QString PeriodCondition(const QDate &start, const QDate &end);

// The unit a report is limited to, as the report mailed to a unit's head is: its
// department (ats_phone.departm) or division (ats_phone.division); None: every unit.
struct ReportUnit {
    enum class Kind { None = 0, Department = 1, Division = 2 };
    Kind kind = Kind::None;
    qint64 id = 0;
};
// " and ph.departm=N " / " and ph.division=N ", or nothing for Kind::None.
QString UnitCondition(const ReportUnit &unit);

// The values of one run of a report.
struct ReportRequest {
    QDate start;
    QDate end;
    QString orgKey = QString::fromLatin1(AllOrgKey); // the organisation (AllOrgKey: all); rooms: its dialog's selector
    int year = 0;                                    // year report
    QString criteria; // the print of the list: what the search behind it looked for (empty: none)
    ReportUnit unit;  // the calls of one department or division only (period reports)
};

// The query of a period report (input Period) by its name. Raises AppError for a report
// that is not a period report and for a faulty organisation key or date.
QString PeriodReportQuery(const QString &name, const ReportRequest &request);

// Detailed reports of the outgoing calls (empty mark) by department and by division (the
// division's calls in a row by its id, so that divisions of one name stay apart).
QString DepartmentDetailQuery(const QDate &start, const QDate &end, const QString &orgKey, const ReportUnit &unit = {});
QString DivisionDetailQuery(const QDate &start, const QDate &end, const QString &orgKey, const ReportUnit &unit = {});

// The summaries of every call but the incoming ones: 1 departments, 2 divisions,
// 3 employees, 4 positions.
QString SummaryQuery(int type, const QDate &start, const QDate &end, const QString &orgKey,
                     const ReportUnit &unit = {});
// Outgoing calls per employee and direction; `grp` keys the employee's group: the
// employee, or for calls bound to no employee each extension on its own.
QString RegionQuery(const QDate &start, const QDate &end, const QString &orgKey, const ReportUnit &unit = {});
// Calls to mobiles per tariff plan and direction, of every organisation.
QString MobileQuery(const QDate &start, const QDate &end, const ReportUnit &unit = {});
// Calls of both directions per room, employee and position.
QString RoomsQuery(const QDate &start, const QDate &end, const QString &orgKey, const ReportUnit &unit = {});
// The chart reports: 1 departments, 2 divisions, 3 employees.
QString GraphicStatisticQuery(int type, const QDate &start, const QDate &end, const QString &orgKey,
                              const ReportUnit &unit = {});
// Calls per direction (chart).
QString DirectionChartQuery(const QDate &start, const QDate &end, const QString &orgKey, const ReportUnit &unit = {});
// Outgoing calls per line (chart).
QString LineLoadQuery(const QDate &start, const QDate &end, const QString &orgKey, const ReportUnit &unit = {});

// Statements around a report's query: `prepare` runs first, `select` is the report's
// query, `cleanup` runs afterwards on every path.
struct ReportStatements {
    QStringList prepare;
    QString select;
    QString cleanup;
};

// Runs the statements: prepare, then `use` with the select, then cleanup, also when
// prepare or `use` fails (the first error is raised again; a failing cleanup after an
// error is not reported over it).
void RunReportStatements(Database &db, const ReportStatements &statements,
                         const std::function<void(const QString &select)> &use);

// The year report. The years with outgoing calls, newest last ("year").
QString YearListQuery(const QString &orgKey);
// A year as the list shows it: "2009 год".
QString YearText(int year);
// The temporary table tmp_yearReg of a year's outgoing calls per month and direction,
// its months named (ЯНВАРЬ … ДЕКАБРЬ), its select and its drop.
ReportStatements YearReportStatements(int year, const QString &orgKey);

// The chart window. Its year list (newest first, "year") and month list (the month of
// the newest call first, "month"): the years and months with outgoing calls.
QString ChartYearsQuery(const QString &orgKey);
QString ChartMonthsQuery(const QString &orgKey);
// The same two lists read month by month along the index on ats_DateTime (the newest
// outgoing call of each month between the table's first and last call), so that a large
// table is not grouped as a whole; beyond 20 years of months, by the two queries above.
struct ChartLists {
    QList<int> years;
    QList<int> months;
};
ChartLists ReadChartLists(Database &db, const QString &orgKey);
// The first and last call time of the table (any call), and the newest outgoing call of a month.
QString ChartCallBoundsQuery();
QString ChartNewestCallQuery(int year, int month, const QString &orgKey);
// Outgoing calls per day of a month: "dayRing", "kol", "ring_money", "sec". Raises
// AppError for a month that is not a date.
QString ChartMonthQuery(int year, int month, const QString &orgKey);
// Outgoing calls per month of a year: "month", "kol", "ring_money", "sec".
QString ChartYearQuery(int year, const QString &orgKey);

// The per-employee chart: the outgoing calls of a period per employee: "pe_name"
// ("Не определено" for the calls of nobody), "kol", "summa", "sec".
QString PeopleChartQuery(const QDate &start, const QDate &end, const QString &orgKey);

// The employee and line print dialogs.
struct PrintDialogFilter {
    QDate start;
    QDate end;
    std::optional<qint64> employee; // nothing: every employee
    bool allLines = true;
    QStringList lines; // the checked lines (used unless allLines)
    bool allNumbers = true;
    QString prefix; // dialled numbers beginning with it (unless allNumbers or blank)
    CallDirection direction = CallDirection::All;
    QString orgKey = QString::fromLatin1(AllOrgKey);
};
// " and (...) ": the calls of the external lines given as quoted, comma-separated
// numbers (ats_num_conversion.n_number), whether a call holds the number itself or the
// PBX's line of it.
QString ExternalLinesCondition(const QString &quotedNumbers);
// The employee list of the employee dialog.
QString PrintPeopleListQuery(const QString &orgKey);
// The external lines of both dialogs.
QString PrintLinesListQuery();
QString EmployeePrintQuery(const PrintDialogFilter &filter);
QString LinePrintQuery(const PrintDialogFilter &filter);

// The per-employee summary by dialled prefixes.
struct EmployeePrefixRequest {
    qint64 ownerExt = 0;
    QStringList prefixes; // blank ones are skipped
    bool byPeriod = true;
    QDate start;
    QDate end;
};
// The non-blank prefixes, trimmed, joined by "," (the variable `numbers`).
QString PrefixNumbersText(const QStringList &prefixes);
// The temporary table tmp_sotr of the employee's calls (not incoming) beginning with one
// of the prefixes, its summary per mask and its drop. Raises AppError when no prefix is
// given.
ReportStatements EmployeePrefixStatements(const EmployeePrefixRequest &request);

// The report variables of a run besides the firm's (initializeRepConsts): organization,
// dataS/dataPo, D1/D2, year, numbers, summa/total as the report needs them. orgName is
// the organisation the report is limited to (empty for all); numbers the prefixes'
// text of the per-employee summary.
QList<std::pair<QString, QVariant>> ReportVariableValues(const ReportDescriptor &report, const ReportRequest &request,
                                                         const QString &orgName, const QString &numbers = {});

// The information box a report shows when its query has no rows (the report is still
// shown): caption, text and seconds before it closes (0: it stays until closed).
struct EmptyReportMessage {
    QString caption;
    QString text;
    int timeoutSeconds = 10;
};
EmptyReportMessage EmptyReportText(const ReportDescriptor &report, const ReportRequest &request);

// The name of an organisation (ats_org.NameOrg, trimmed); empty for AllOrgKey.
QString OrganisationName(Database &db, const QString &orgKey);

} // namespace browsing
