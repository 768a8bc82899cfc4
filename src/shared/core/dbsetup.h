#pragma once

#include <QString>

class Database;

// Creating the call database on a server: what the installation does once.
namespace dbsetup {

struct Result {
    bool created = false;  // false: the database existed and was left as it was
    QString adminPassword; // the first administrator's password when it was generated here
};

// On a connection to the server (no database chosen, or any), creates the database
// `name` with the cp1251 character set and the base schema from schemaPath, and the
// first administrator "Admin" with adminPassword (a random one when empty, returned
// in the result). An existing database is left untouched. Afterwards db uses `name`.
// Raises AppError on failure; a half-made new database is dropped again.
Result CreateCallDatabase(Database &db, const QString &name, const QString &schemaPath, const QString &adminPassword);

// Creates (or updates) a server account that may use every table of database `name`.
void GrantAccount(Database &db, const QString &name, const QString &user, const QString &host, const QString &password);

// Drops the database `name` when it exists.
void DropDatabase(Database &db, const QString &name);

} // namespace dbsetup
