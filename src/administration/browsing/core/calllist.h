#pragma once

#include "administration/browsing/core/searches.h"
#include "shared/core/userright.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

class Database;
class LogFile;

namespace browsing {

// The call list of the main window: its query, periods, organisations and totals.

inline constexpr const char *AllOrgName = "<ВСЕ>";

// The select list and joins of the call list (the searches reuse it).
QString CallListSelect();

// " and ph.org=" + key unless the key is AllOrgKey (then empty). Raises AppError for a key that is not a number.
QString OrgCondition(const QString &orgKey);

// The same whole days as a range on ph.ats_DateTime itself, so that its index serves:
// "and ph.ats_DateTime >= \"start\" and ph.ats_DateTime < \"end + 1 day\" ".
QString DateRangeCondition(const QDate &start, const QDate &end);

// The call list query of a period and an organisation. The date(...) between condition
// is followed by DateRangeCondition: the same rows, read through the index.
QString CallListQuery(const QDate &periodStart, const QDate &periodEnd, const QString &orgKey);

// The calls of a period that belong to no employee: their owner_ext names no row of
// ats_people (an extension bound to nobody). Their organisation is unknown too, so they
// are counted and listed whatever organisation is selected.
QString UnboundCallCountQuery(const QDate &periodStart, const QDate &periodEnd);
qint64 UnboundCallCount(Database &db, const QDate &periodStart, const QDate &periodEnd);
// The call list of those calls (the columns of CallListQuery).
QString UnboundCallListQuery(const QDate &periodStart, const QDate &periodEnd);
// The status bar's text for them: "Без сотрудника: N"; empty for none.
QString UnboundCallsText(qint64 count);

// The quick periods of the main window (menu tags).
enum PeriodTag { ptToday = 100, ptYesterday = 101, ptWeek = 102, ptMonth = 103, ptYear = 104, ptAll = 105 };
// Start and end of a quick period; false for an unknown tag.
bool PeriodMenuBounds(int tag, const QDateTime &now, QDateTime &start, QDateTime &end);
// The start of the current month and now: the period at start.
void StartPeriod(const QDateTime &now, QDateTime &start, QDateTime &end);

// The organisation selector: names and keys, entry 0 "<ВСЕ>" / AllOrgKey.
struct OrgList {
    QStringList names;
    QStringList keys;
    int selected = -1;
    bool isEmpty() const { return names.isEmpty(); }
};
// The query of the organisation list.
QString OrgListQuery();
// Reads ats_org; an empty result when the table has no row (no "<ВСЕ>" then).
OrgList LoadOrgList(Database &db);

// Counts over the whole call table.
struct CallTotals {
    qint64 count = 0;
    QDateTime first;
    QDateTime last;
};
CallTotals ReadCallTotals(Database &db);
// The number of calls in the whole call table.
qint64 CallCount(Database &db);
// Empties the call table (Ctrl+Alt+T of the main window); administrators only
// (NotAdministrator, nothing emptied, for anybody else).
void EmptyCallTable(Database &db, UserRight right);

// The totals of the whole call table as the main window shows them, kept between reads so
// that opening the list does not count the whole table each time. The first read counts
// it; a later one adds the calls whose ids lie above the highest id counted (ids only
// grow: an import, this program's or another's, adds calls there). A read counts
// everything again when the table changed otherwise: it was made anew (emptied, or
// replaced by a restore from an archive: its creation time changes), its lowest id
// changed or its highest one went down (calls deleted at either end), or this program
// deleted calls since the last read (NoteCallsDeleted). The first and last call's times
// are read every time (through the ats_DateTime index).
class CallTotalsCache {
public:
    CallTotals read(Database &db);
    // The next read counts the whole table.
    void forget() { m_valid = false; }
    // Whether the last read counted the whole table.
    bool lastReadCountedAll() const { return m_countedAll; }

private:
    bool m_valid = false;
    bool m_countedAll = false;
    qint64 m_count = 0;
    qint64 m_minId = 0;
    qint64 m_maxId = 0;
    QString m_made;
    quint64 m_deletions = 0;
};
// Calls were deleted from the call table other than at its ends (the call card, a script,
// the service functions): every CallTotalsCache counts the table again at its next read.
void NoteCallsDeleted();
// The call table's state a CallTotalsCache compares: its creation time, lowest and
// highest id_phone, first and last ats_DateTime (one row; each read through an index).
QString CallTableStateQuery();
// The count and the highest id_phone of the calls after an id (0: of all calls).
QString CallCountAfterQuery(qint64 afterId);
// "Talvora. Всего звонков: N (dd.mm.yy-dd.mm.yy)".
QString TotalsCaption(const CallTotals &totals);
// Status panel text after a refresh from the period menu (fromMenu) or otherwise.
QString TotalsStatusText(const CallTotals &totals, bool fromMenu, const QDateTime &periodStart,
                         const QDateTime &periodEnd);
// "DB: \"db\" user: \"name\"".
QString DbUserText(const QString &database, const QString &user);

// The seconds sum as "hh:mm:ss" (each part at least two digits).
QString SecondsFooterText(qint64 seconds);

// The daily archive reminder: whether the clock's "hh:mm:ss" equals the stored time
// (timeArcDaily + ":00", hours:minutes:seconds). Raises AppError naming the text when
// the stored time is not a time of day.
bool ArchiveTimeDue(const QString &timeArcDaily, const QTime &clock);

// The photo of the employee a call belongs to (ats_people.image); the number is the
// call's owner_ext.
QString PhotoQuery(qint64 ownerExt);
// The image bytes; empty when the employee has none or does not exist.
QByteArray ReadPhoto(Database &db, qint64 ownerExt);

// The windows that follow the list's current call; each is set while its window is open.
struct CallFollowers {
    std::function<void()> callCard;                       // refreshes the call card's copy of the row
    std::function<void(const QString &)> employeeCaption; // the print-by-employee window's caption
};
// Lets the open windows follow the current call (peName: its employee). A failure is
// logged as ", Ошибка № 99 " (call card) or ", Ошибка № 93 " (caption) with the
// message and raised again.
void FollowCurrentCall(const CallFollowers &followers, const QString &peName, const LogFile &log);

// Cell colouring rules of the call list.
// A call of at least maxRingTime minutes is long.
bool IsLongCall(qint64 seconds, int maxRingTime);
// The minutes column as seconds ("ss", "mm:ss" or "hh:mm:ss"); false when it does not convert.
bool MinutesTextToSeconds(const QString &text, qint64 &seconds);
// Whether the number begins with the prefix (an empty prefix matches every number).
bool HasHighlightPrefix(const QString &number, const QString &prefix);

} // namespace browsing
