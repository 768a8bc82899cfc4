#pragma once

// Import of new call records: copies every raw call of ats_cdr that has no
// ats_phone row yet into ats_phone (owner, line, dialling code resolved), then
// binds the calls to the current organisation data of their employees. The batched
// import looks only after the last imported raw call and binds only the new calls and
// those a change of the directory concerns (what its last binding saw is kept in the
// ats_bind_* tables); the result is that of binding every call.

#include "administration/rating/core/ratingjob.h"

#include <QList>
#include <QString>

#include <utility>

class Database;

namespace settings {
struct ProgramSettings;
}

namespace rating {

struct ImportOptions {
    // The program setting alowConvLines: replace the raw line number by the line's external number.
    bool alowConvLines = false;
    // true: codes, owners and lines read once into memory and rows written in batches;
    // false: the statement-by-statement path (one lookup and one insert per call).
    bool fast = true;

    static ImportOptions fromSettings(const settings::ProgramSettings &settings);
};

struct ImportResult {
    qint64 found = 0;           // raw rows without an ats_phone row when the import began
    qint64 inserted = 0;        // rows written to ats_phone
    bool failed = false;        // the copy stopped with an error (logged as 348)
    bool bindingFailed = false; // a binding statement failed (logged as 2345)
    bool cancelled = false;
    // The batched binding: empty when it bound only the new calls and those a change
    // of the directory concerns (bound of them), else why it went over every call.
    QString everyCallWhy;
    qint64 bound = 0;
    QString error;
    QString elapsed; // "hh:mm:ss"
};

// The binding statements run after every import, in order. The fifth ends with "and ":
// the import completes it with "date(ph.ats_DateTime)" (every dated call), the rating
// with PeriodRange (the calls of its period).
extern const char *const kBindingStatements[7];

// "COLUMN >= from and COLUMN < the day after to" (from and to SqlDate texts): the days
// from to to as a range on the column, so that its index serves.
QString PeriodRange(const QString &from, const QString &to, const QString &column = QStringLiteral("ph.ats_DateTime"));

// The calls one binding pass covers. The import: every call (statements 1 to 7).
// The rating run: the reference clean-ups for every call, the durations and the
// employee binding for the calls of a period, optionally of one organisation only (its
// calls and those of no organisation yet, org 0, whose employee belongs to it).
struct BindingScope {
    bool rating = false;
    QString from, to; // the period's SqlDate texts (rating)
    QString org;      // an organisation's id; empty: every organisation (rating)
    // The ranges of ids (first, last) to read, in ascending order: for the rating those
    // that hold the period's calls; empty: every id of ats_phone.
    QList<std::pair<qint64, qint64>> ids;
};

// Does what the binding statements of scope do with one read of ats_phone per range
// of ids and one update of the calls whose values change; the result is the same as
// running the statements in order; the calls it writes are bound again by the next
// import (ats_bind_pending). Returns false without changing anything when an
// internal number belongs to more than one employee (which of them a joined update
// takes is the server's choice): the statements themselves must run then. Between
// ranges of ids the progress goes to hooks (ids done of the ids to go through).
bool BindCallsAtOnce(Database &db, const BindingScope &scope, const JobHooks *hooks = nullptr);

// The import's next binding goes over every call: the calls were written by
// something else than BindCallsAtOnce (the rating's statements), or by the import's
// own statements (ForgetImportBinding).
void NoteBindingByStatements(Database &db);
void ForgetImportBinding(Database &db);

// Runs the import on db. Failures are handled as the program does (logged to db's
// log, reported through hooks) and returned in the result; only JobBusyError is
// raised (the rating run or another import is running on this database).
ImportResult RunImport(Database &db, const ImportOptions &options, const JobHooks &hooks = {});

} // namespace rating
