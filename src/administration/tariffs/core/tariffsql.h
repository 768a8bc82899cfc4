#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The statements of the tariff book: plans, zones, dialling codes, holidays and the
// black list. One builder per statement; every value typed by a user or read from a
// file reaches the text through SqlQuote / SqlLikeLiteral / SqlNumber / SqlDate.
namespace tariffs {

// --- plans (ats_tarplan) ----------------------------------------------------------------

QString PlanListSql();
QString PlanCountSql();
QString PlanMaxIdSql();
QString PlanNameSql(qint64 planId);
// Calls priced by the plan: a plan in use asks twice before it goes.
QString PlanUseCountSql(qint64 planId);
QString InsertPlanSql(const QString &name, const QString &note);
QString UpdatePlanSql(qint64 planId, const QString &name, const QString &note);
// The source plan's codes into the new plan, each with all its values, its formula too.
QString CopyPlanCodesSql(qint64 newPlanId, qint64 sourcePlanId);
QString DeletePlanCodesSql(qint64 planId);
QString DeletePlanSql(qint64 planId);

// --- zones (zone) -----------------------------------------------------------------------

// All zones by name, or those whose name holds search (trimmed; blank: all).
QString ZoneListSql(const QString &search = QString());
// The codes of a zone (every plan), under the zone list.
QString ZoneDetailSql(qint64 zoneId);
// The zone selector's entries.
QString ZoneChoiceSql();
QString ZoneNameSql(qint64 zoneId);
// Another zone (not zoneId; 0 for a new one) of the same name, letter case ignored.
QString ZoneNameCountSql(const QString &name, qint64 zoneId);
// The id of the zone named name (letter case ignored); no row when there is none.
QString ZoneIdByNameSql(const QString &name);
QString ZoneUseCountSql(qint64 zoneId);
QString InsertZoneSql(const QString &name);
QString UpdateZoneSql(qint64 zoneId, const QString &name);
QString DeleteZoneSql(qint64 zoneId);
// Prices of a zone's codes in every plan (the price file).
QString UpdateZonePricesSql(qint64 zoneId, double dayPrice, double nightPrice);
// The same for many zones in one statement (one pass over the codes).
struct ZonePrice {
    qint64 zoneId = 0;
    double day = 0;
    double night = 0;
};
QString UpdateZonePricesSql(const QList<ZonePrice> &prices);
QString ZonesInCodesCountSql();

// --- dialling codes (phonemask) -----------------------------------------------------------

// The one condition the code list carries besides its plan: the control changed last decides.
enum class CodeFilterKind { None, Zone, Direction, Code };
struct CodeFilter {
    CodeFilterKind kind = CodeFilterKind::None;
    QString text;      // direction or code search (trimmed; blank means none)
    qint64 zoneId = 0; // zone filter
};

// The list before a plan is chosen: no rows.
QString EmptyCodeListSql();
QString CodeListSql(qint64 planId, const CodeFilter &filter = {});
QString CodeRowSql(qint64 codeId);
QString PlanCodeCountSql(qint64 planId);
QString DistinctFormulasSql();

// One row of phonemask as the code dialog edits it.
struct CodeRow {
    qint64 id = 0;
    qint64 planId = 1;
    qint64 zoneId = 0;
    QString mask;
    QString direction;
    QString formula;
    int kontrol = 0;
    double costDay = 0;
    double costNight = 0;
    double costMestDay = 0;
    double costMestNight = 0;
    // hours:minutes texts as typed
    QString t1Start = QStringLiteral("08:00");
    QString t1End = QStringLiteral("20:00");
    QString t2Start = QStringLiteral("20:00");
    QString t2End = QStringLiteral("08:00");
    int lgotaVyh = 1;
    int isMobile = 0;
    double nds = 0;
    double nadb = 0;
};

// The four times of a code.
struct TariffTimes {
    QString t1Start, t1End, t2Start, t2End;
};

// The cost formula a new code starts with: the column's default.
QString DefaultCodeFormula();
// A new code; a blank formula is saved as the default one (a code without a formula
// would price every call 0).
QString InsertCodeSql(const CodeRow &row);
QString UpdateCodeSql(const CodeRow &row);
QString DeleteCodeSql(qint64 codeId);
// "Изменить тариф для зон": the values the dialog changed against the row it showed
// (prices, times, flags, extras, formula), by their titles in the code list.
QStringList ZoneChangeTitles(const CodeRow &shown, const CodeRow &changed);
// Every code of zone zoneId in plan planId takes those changed values, and only those;
// empty when nothing was changed.
QString UpdateZoneCodesSql(const CodeRow &shown, const CodeRow &changed, qint64 zoneId, qint64 planId);
// The local-network fees of a zone's codes in the plan, or of the whole plan when zoneId is 0.
QString UpdateLocalFeesSql(double dayFee, double nightFee, qint64 zoneId, qint64 planId);
// Bulk changes of listed codes (the ids joined into one "in (...)" list).
QString UpdateFormulaSql(const QString &formula, const QList<qint64> &codeIds);
QString UpdateTimesSql(const TariffTimes &times, const QList<qint64> &codeIds);
QString MoveToZoneSql(qint64 zoneId, const QList<qint64> &codeIds);

// The plan check's four queries.
QString DuplicateCodesSql(qint64 planId);
QString EmptyTimesSql(qint64 planId);
QString ZeroPricesSql(qint64 planId);
QString NoZoneSql(qint64 planId);

// The directory of all plans by zone name, for "Печать".
QString TariffPrintSql();

// --- holidays -------------------------------------------------------------------------------

QString HolidayListSql();
QString DuplicateHolidaysSql();
QString InsertNewHolidaySql();
QString UpdateHolidaySql(qint64 holidayId, const QString &name, const QDate &date);
QString DeleteHolidaySql(qint64 holidayId);

// --- black list ----------------------------------------------------------------------------

QString BlackListSql();
QString InsertBlackNumberSql(const QString &number, const QString &note);
QString UpdateBlackNumberSql(qint64 id, const QString &number, const QString &note);
QString DeleteBlackNumberSql(qint64 id);

} // namespace tariffs
