#pragma once

#include "shared/core/userright.h"

#include <QList>
#include <QString>

#include <functional>

class Database;

namespace maintenance {

// The routines that change data take the caller's right and raise NotAdministrator
// (nothing changed) for anybody but an administrator.

// The check of the call database: every table checked by the server and mended where
// it found a fault, and the employees whose references are not filled in.

// A table the server's check found fault with.
struct TableProblem {
    QString table;
    QString message;     // the server's check message
    QString action;      // the statement run to mend it ("REPAIR TABLE ..." or "OPTIMIZE TABLE ...")
    bool mended = false; // the check after it found the table sound
};

struct CheckReport {
    int tables = 0;
    QList<TableProblem> problems;
    // The employees without a position, division, department or organisation: the
    // headings with their internal numbers, joined by "," (empty when all are filled in).
    QString employees;

    bool allSound() const;
    // The whole report as the window and the command line show it; empty when nothing
    // was found.
    QString text() const;
};

// Whether the storage engine can mend a table with REPAIR TABLE (InnoDB cannot).
bool EngineRepairs(const QString &engine);

// The "CHECK TABLE" result rows of one table say it is sound.
struct CheckRow {
    QString msgType;
    QString msgText;
};
bool CheckRowsSound(const QList<CheckRow> &rows);
// The message of the rows that found fault (joined by "; ").
QString CheckRowsMessage(const QList<CheckRow> &rows);

// The employees without references: the four headings with the internal numbers of
// their employees, in this order, each only when there are some.
QString EmployeesWithoutReferences(Database &db);

// Checks every table of the database in the server's order ("CHECK TABLE"); a table
// with a fault is mended by "REPAIR TABLE" where its engine can, else rebuilt by
// "OPTIMIZE TABLE", and checked again; a sound table gets "ANALYZE TABLE" (fresh index
// statistics). progress gets the table number and the number of tables, then (0, n)
// at the end. Raises AppError when a statement fails; the tables done stay done.
CheckReport CheckDatabase(Database &db, UserRight right, const std::function<void(int done, int total)> &progress = {});

// "truncate table ats_phone", then "truncate table ats_cdr": no call is left (the
// second is not sent when the first fails). Raises AppError.
void ClearAllCallTables(Database &db, UserRight right);
// "truncate table ats_phone": the raw calls stay, the next import brings them back unrated.
void ClearWorkTable(Database &db, UserRight right);
// The database structure brought up to this version (schema::UpgradeRepair), for an
// administrator only. Raises AppError.
void UpgradeStructure(Database &db, UserRight right);

} // namespace maintenance
