#pragma once

#include <QString>
#include <QStringList>

class Database;

// The schema of the call database: creating the base set on a new database and
// the upgrade sequences the programs run on an existing one.
namespace schema {

// Upgrade at the start of the administration program, after the login. The first
// failing step ends it with the log line ", Ошибка № 433329 " + message; false then.
bool UpgradeAtStart(Database &db);

// Upgrade of the collector each time it has connected. The first failing step ends
// it with the log line ", Ошибка № 488-500 " + message; false then. Steps on tables the
// connection's account cannot see are passed over (the collector's own account).
bool UpgradeCollector(Database &db);

// Upgrade of the repair window. The first failing step raises
// AppError("Ошибка № 345456 " + message); steps already done stay done.
void UpgradeRepair(Database &db);

// Widens ats_people.pwd when it is too short for a password hash. Runs before a
// login or a password change stores a hash (and with the upgrades above), so that no
// hash is cut and no user locked out. Raises AppError when the widening fails.
void WidenPasswordColumn(Database &db);

// What the import's last binding saw (the ats_bind_* tables) holds only while the calls
// are written by the import and the rating's batched binding. Any other writer of
// ats_phone says so: the import then binds that call again (NoteCallRewritten) or every
// call, logging who wrote them (NoteCallsRewritten). Nothing happens on a database
// without those tables.
enum class CallWriter { RatingStatements = 1, SqlScript = 2 };
void NoteCallsRewritten(Database &db, CallWriter by);
void NoteCallRewritten(Database &db, qint64 idPhone);

// Makes the table of the import's lease with its one row where it is missing (the
// import asks for it on a database the upgrade has not reached yet).
void EnsureImportLease(Database &db);

// The statements of an SQL script: split at ';' ending a line, comments and blank lines dropped.
QStringList SplitSqlScript(const QString &script);

// Path of the base schema script `sql/cdr-schema.sql`: the program folder's, the
// installed one (`<prefix>/share/talvora/sql`), or the source tree's for builds.
QString BaseSchemaPath();

// Runs every statement of the script at path on db; raises AppError on the first failure.
void RunSqlScript(Database &db, const QString &path);

} // namespace schema
