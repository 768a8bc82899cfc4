#pragma once

#include "administration/alerts/core/alertlist.h"
#include "administration/browsing/core/chartpoints.h"
#include "shared/core/apperror.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

class Database;

// The data of the web portal: who a user is, which calls they may see, and those calls
// and their totals as the pages show them. GUI-free; the pages only ask and show.
//
// The rule of who sees what is enforced here, in the conditions of every statement:
// an administrator sees every call, the head of a department or division the calls of
// the units they head, every employee their own calls (those bound to them, ph.owner_ext).
// A page can ask for less, never for more: a unit that is not the user's raises
// AccessRefused, a parameter out of its bounds BadQuery; neither reaches a statement.
namespace portal {

// A request the user may not make: another unit's calls, all calls without the right.
class AccessRefused : public AppError {
public:
    explicit AccessRefused(const QString &text) : AppError(text, ErrorKind::Other) {}
};

// A parameter the portal does not take: an unknown sort key, a number with other
// characters than digits, '*' and '#', a period or page out of bounds.
class BadQuery : public AppError {
public:
    explicit BadQuery(const QString &text) : AppError(text, ErrorKind::Conversion) {}
};

enum class PortalRole { Employee, UnitHead, Administrator };

// A department (ats_departm.id_dep) or a division (ats_division.id_div).
struct UnitRef {
    enum Kind { Department = 1, Division = 2 } kind = Department;
    int id = 0;
    bool operator==(const UnitRef &) const = default;
};

// The user of a portal session, as LoadPortalUser reads them.
struct PortalUser {
    int peopleId = 0;
    QString login;    // the name the user logs in with (ats_people.name, trimmed)
    QString fullName; // the name shown (the same column: the employee book has one name)
    PortalRole role = PortalRole::Employee;
    QList<UnitRef> headedUnits;  // the units of ats_unit_heads (any role)
    QStringList internalNumbers; // the employee's own extension (ats_people.ext), none when 0
    QString email;               // ats_people.email; empty when none
};

// The user of ats_people with this id: administrator by the isAdmin flag, head when the
// heads table names a unit of theirs, else employee. Nothing for an id without a row or
// for a user without "Разрешен вход" (alowLogin): a session of a user whose login was
// taken away reads nothing more. Raises AppError on a database failure.
std::optional<PortalUser> LoadPortalUser(Database &db, int peopleId);

// A unit a page may offer, with its name.
struct UnitChoice {
    UnitRef unit;
    QString name; // "Департамент: Продажи", "Отдел: Опт"
};
// The units whose calls the user may ask for, departments first, by name: every
// department and division for an administrator, the headed ones for anybody else (none
// for an employee). Raises AppError on a database failure.
QList<UnitChoice> UnitChoices(Database &db, const PortalUser &who);

// The unit and owner of one call (ats_phone.departm, division, owner_ext).
struct CallOwner {
    int peopleId = 0; // owner_ext: the employee the call is bound to, 0 for nobody
    int departm = 0;
    int division = 0;
};

// The rule itself, for one call: what the conditions of VisibleCondition select.
bool MaySee(const PortalUser &who, const CallOwner &owner);

// Which calls a page asks for: the user's own, those of their units (or one of them), or all.
enum class CallScope { Own, Unit, All };

// The condition (" and (...) ") on ph (ats_phone) of the calls the user sees in the scope,
// limited to one unit when given. Raises AccessRefused for All without the administrator
// right, for Unit by a user who heads nothing (an administrator may name any unit) and
// for a unit the user does not head.
QString VisibleCondition(const PortalUser &who, CallScope scope, const std::optional<UnitRef> &unit);

// One page of a call list.
struct CallQuery {
    QDate from;
    QDate to; // whole days from..to, at most MaxPeriodDays
    CallScope scope = CallScope::Own;
    std::optional<UnitRef> unit;
    QString number;  // part of the dialled number: digits, '*', '#' (empty: any)
    QString sortKey; // one of CallSortKeys() (empty: the call's date)
    bool descending = true;
    int offset = 0; // 0..MaxOffset
    int limit = 50; // 1..MaxLimit
    // Also the seconds and money of the whole query (the desktop list's footer). The money
    // is in no index: its sum reads every row of the period (about 0.4 s for 100,000
    // calls), so a page asks for it only where it shows it.
    bool withSums = false;
};

inline constexpr int MaxPeriodDays = 366;
inline constexpr int MaxLimit = 500;
inline constexpr int MaxOffset = 10000000;
inline constexpr int MaxNumberLength = 25;

// The columns of the portal's call list: keys (the call list's field names, also the sort
// keys) and their captions, in order.
QStringList CallSortKeys();
QStringList CallHeaders();

// Raises BadQuery unless the query's dates, number, sort key and page are in bounds.
void CheckCallQuery(const CallQuery &q);

struct CallPage {
    QStringList keys;        // the columns' keys (CallSortKeys())
    QStringList headers;     // their captions
    QList<QStringList> rows; // formatted as the call list shows them
    QList<qint64> callIds;   // ats_phone.id_phone of each row
    qint64 total = 0;        // rows of the whole query
    // With CallQuery::withSums: the seconds and the money (formatted) of the whole query;
    // else 0 and empty.
    qint64 seconds = 0;
    QString money;
};

// The statement of the query's calls (all pages, in its order) with the call list's
// select (browsing::CallListSelect): the rows of the printed list and of the workbook.
// Raises BadQuery / AccessRefused as CheckCallQuery and VisibleCondition.
QString VisibleCallsSql(const PortalUser &who, const CallQuery &q);

// The variables of the printed call list (shablon/mainGrid.frf) for the query besides the
// firm's (reports::initializeRepConsts): the period (dataS, dataPo as "dd.MM.yyyy"), what
// was asked for (criteria: the employee or the units, the number) and organization (empty).
// Raises BadQuery / AccessRefused as VisibleCallsSql, AppError for the units' names.
QList<std::pair<QString, QVariant>> DownloadVariables(Database &db, const PortalUser &who, const CallQuery &q);

// One page of the calls the user sees. Raises BadQuery, AccessRefused or AppError.
CallPage ReadCalls(Database &db, const PortalUser &who, const CallQuery &q);

// --- totals and charts -------------------------------------------------------------------

// Totals count every call but the incoming ones (IncomingMark <> "I"), as the desktop's
// summaries and charts do.
enum class TotalsBy { Employee, Department, Division, Direction, Day, Month };

struct TotalsRow {
    QString key;   // the group's key: an id, a direction, "yyyy-MM-dd" or "yyyy-MM"
    QString label; // what the page shows
    qint64 calls = 0;
    qint64 seconds = 0;
    QString money;     // formatted ("1 234.50р.")
    double amount = 0; // the same, as a number
    QString duration;  // seconds as "hh:mm:ss"
};

// The totals of the calls the user sees in the whole days from..to (of one unit when
// given; without one: all for an administrator, the headed units for a head, the own
// calls for an employee). Employees, departments, divisions and directions: the top
// spenders first; days and months in time order. Raises BadQuery, AccessRefused or AppError.
QList<TotalsRow> ReadTotals(Database &db, const PortalUser &who, QDate from, QDate to, TotalsBy by,
                            std::optional<UnitRef> unit = std::nullopt);

// The points of the desktop's chart window for the calls the user sees: every day of a
// month (month 1..12) or, with month 0, every month of a year (browsing::AggregateChart).
browsing::ChartData ReadChart(Database &db, const PortalUser &who, int year, int month,
                              std::optional<UnitRef> unit = std::nullopt);
// The chart's bar labels ("1".."31", "Янв".."Дек") and its title line as the desktop writes it.
QStringList ChartLabels(int month);
QString ChartTitle(const browsing::ChartData &data, int year, int month);

// A bar chart of the calls as SVG text, without script or outside references; every text
// escaped. One bar per row (its calls), labelled by the row's label.
QString ChartSvg(const QList<TotalsRow> &rows, const QString &title);
// The same for chart points, the bars labelled by labels.
QString ChartSvg(const browsing::ChartData &data, const QStringList &labels, const QString &title);

// The raised alerts, the newest first (the open ones only when openOnly), for an
// administrator; anybody else gets AccessRefused: an alert names other people's calls.
QList<alerts::Alert> ReadPortalAlerts(Database &db, const PortalUser &who, bool openOnly);

// Escapes text for XML and HTML content and attribute values (& < > " ').
QString XmlEscape(const QString &text);

} // namespace portal
