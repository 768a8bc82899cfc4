#pragma once

#include "administration/tariffs/core/tariffsql.h"
#include "shared/core/userright.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Database;
class LogFile;

// The rules of the tariff book, GUI-free: what the windows ask before and do after a
// command. Failures of the statements raise AppError (logged by the Database routines).
// The routines that change data take the caller's right and raise NotAdministrator
// (nothing changed) for anybody but an administrator.
namespace tariffs {

// --- plans ----------------------------------------------------------------------------------

// The plan dialog's check on OK: the message to show, empty when the entry is complete.
// sourcePlanId is the plan to copy codes from (0 or -1: none chosen; ignored on edit).
enum class PlanEntryField { None, Name, Source };
QString CheckPlanEntry(const QString &name, qint64 sourcePlanId, bool isNew, PlanEntryField *field = nullptr);

// Makes a plan and copies the source plan's codes into it, each with its own formula.
// Returns the new plan's id. Raises "Ошибка № 50" when the new id is not the largest one
// (the plan row then stays, without codes).
qint64 CreatePlan(Database &db, UserRight right, const QString &name, const QString &note, qint64 sourcePlanId);
void UpdatePlan(Database &db, UserRight right, qint64 planId, const QString &name, const QString &note);

// Plan 1 and the last remaining plan are never deleted.
bool PlanDeletable(Database &db, qint64 planId);
// Calls refer to the plan: its deletion asks twice.
bool PlanInUse(Database &db, qint64 planId);
// Removes the plan and all its codes; raises "Ошибка удаления тарифного плана " + message.
void DeletePlan(Database &db, UserRight right, qint64 planId);
// The failure text of the plan commands' box, and its log line after the date.
QString PlanFailureText(const QString &message);

// --- zones ----------------------------------------------------------------------------------

// Another zone (not zoneId) carries the name, letter case ignored: the name is refused.
bool ZoneNameTaken(Database &db, const QString &name, qint64 zoneId);
QString ZoneExistsText(const QString &name);
// The id of the zone named name, letter case ignored; 0 when there is none.
qint64 ZoneIdByName(Database &db, const QString &name);
qint64 AddZone(Database &db, UserRight right, const QString &name);

// --- codes ----------------------------------------------------------------------------------

// A tariff time as typed ("hh:mm", seconds allowed) is a time of day.
bool IsTariffTime(const QString &text);
// The code dialog's check of its four times: empty when all are times, else the message.
QString CheckTimes(const TariffTimes &times);

// The ids of the listed codes change together or not at all: the statements of one
// bulk change run in one transaction, chunkSize codes per statement. Raises the first
// failure after rolling back.
void ChangeFormula(Database &db, UserRight right, const QString &formula, const QList<qint64> &codeIds,
                   int chunkSize = 1000);
void ChangeTimes(Database &db, UserRight right, const TariffTimes &times, const QList<qint64> &codeIds,
                 int chunkSize = 1000);
void MoveToZone(Database &db, UserRight right, qint64 zoneId, const QList<qint64> &codeIds, int chunkSize = 1000);
// Runs one statement per chunk of ids inside a transaction.
void RunInChunks(Database &db, const QList<qint64> &ids, int chunkSize,
                 const std::function<QString(const QList<qint64> &)> &statement);

// "ВСЕХ ТАРИФОВ" when the list shows every code of the plan, else "ВЫБРАННЫХ ТАРИФОВ".
QString ScopeText(Database &db, qint64 planId, int listedRows);

// The question before a formula is applied to the listed codes.
QString FormulaQuestion(const QString &formula, const QString &scope, const QString &planName);
QString TimesQuestion(const QString &scope, const QString &planName);
QString MoveQuestion(int selectedRows, const QString &singleDirection);
// The question before "Изменить тариф для зон" sets the changed values (their titles)
// on every code of the zone.
QString ZoneChangeQuestion(const QString &planName, const QString &zoneName, const QStringList &titles);
// What the plan dialog says of the copy.
QString PlanCopyNote();

// The plan check: what it found, one summary per query that found rows; every row found
// is logged to log with the date first.
struct PlanCheckResult {
    QStringList summaries;
    bool found() const { return !summaries.isEmpty(); }
};
PlanCheckResult CheckPlan(Database &db, qint64 planId, const LogFile &log);
QString NoErrorsText(const QString &planName);

// The try-out of a cost formula: its value for a 60-second and a 90-second call at the
// day price (and the local fee), or the fault when the formula is rejected.
QString FormulaTryOut(const QString &formula, double dayPrice, double localPrice);

// --- holidays -------------------------------------------------------------------------------

// The message that lists the holidays sharing a date; empty when every date is single.
QString DuplicateHolidaysText(Database &db);
// Adds the row "Новый праздник" of today; returns its id.
qint64 AddNewHoliday(Database &db, UserRight right);

// --- black list -----------------------------------------------------------------------------

qint64 AddBlackNumber(Database &db, UserRight right, const QString &number, const QString &note);

} // namespace tariffs
