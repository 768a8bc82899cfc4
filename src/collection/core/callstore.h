#pragma once

#include "collection/core/collectorlogs.h"
#include "collection/core/collectorsettings.h"
#include "collection/core/lineparser.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class Database;

namespace collection {

// The line's external number and tariff plan from `ats_num_conversion`.
struct LineInfo {
    QString number;  // trimmed; empty when the line has no row
    int tarPlan = 1; // 1 to 255
};

// The checks after parsing (zero duration, line lookup, incoming call, caller number,
// late number length of outgoing calls, duplicate) and the insert into `ats_cdr`.
class CallStore {
public:
    enum class Result { Stored, Duplicate, Skipped };

    CallStore(Database &db, const CollectorLogs &logs) : m_db(db), m_logs(logs) {}

    // One parsed line, in the order of its variant. memo receives the lines for the
    // window. Database failures raise AppError (after their log entries).
    Result store(const QString &line, ParsedLine &parsed, MakeVariant variant, const ParserSettings &settings,
                 QStringList *memo);

    // A run of parsed lines stored with one duplicate query and one insert, with the same
    // rows, duplicates and log entries as storing them one by one in order. False when
    // anything failed before the insert was done: nothing is stored then, and the caller
    // stores the lines one by one so that failures are told per line.
    struct Item {
        QString line;
        ParsedLine parsed;
        MakeVariant variant = MakeVariant::None;
        Result result = Result::Skipped;
        QStringList memo;
    };
    bool storeBatch(QList<Item> &items, const ParserSettings &settings);

    LineInfo lookupLine(int lineNumb);

    // The statements, each built here only.
    static QString lineLookupSql(int lineNumb);
    // A row of the same moment, extension, number and direction (and duration, withDuration).
    static QString duplicateSql(const CallRecord &r, int secFromATS, bool withDuration);
    static QString insertSql(const CallRecord &r, const QString &lineText, int tarPlan, int secFromATS);
    static QString dateTimeText(const CallRecord &r);
    static int planOf(qint64 rawPlan);

    // The settings' tests of a parsed call before the line lookup and the duplicate test,
    // in the store's order. An incoming call of a make that prints the caller's number
    // gets that number as CallNumb, as it is stored.
    enum class Refusal { None, ZeroDuration, IncomingOff, ShortNumber };
    static Refusal RefusalBySettings(CallRecord &r, MakeVariant variant, const ParserSettings &settings);

private:
    // RefusalBySettings, with the memo's line of a refused incoming call where the make
    // tells it; false when the line is skipped.
    static bool passes(ParsedLine &parsed, MakeVariant variant, const ParserSettings &settings, QStringList *memo);
    static QString lineText(const CallRecord &r, const LineInfo &info, const ParserSettings &settings);

    Database &m_db;
    const CollectorLogs &m_logs;
};

} // namespace collection
