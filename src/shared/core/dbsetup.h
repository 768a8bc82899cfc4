#pragma once

#include <QString>
#include <QStringList>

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

// The collector's account, "userCollector" unless told otherwise.
QString CollectorUser();

// The rights of the collector's account on database `name`, as statements for account
// (quoted 'user'@'host'): what storing a call reads and writes (select and insert on
// ats_cdr: the duplicate test and the row; select on ats_num_conversion: the line
// lookup), the PBX templates (ats_template) and line numbers (ats_num_conversion) that its
// windows show and edit, and the tariff plans those list (ats_tarplan, read only). Any
// earlier right of the account is revoked first. Nothing else: no other table, no delete
// of a call, no schema change.
QStringList CollectorGrantStatements(const QString &name, const QString &account);

// Creates (or updates) the collector's account with exactly those rights.
void GrantCollectorAccount(Database &db, const QString &name, const QString &user, const QString &host,
                           const QString &password);

// The web portal's account, "userPortal" unless told otherwise.
QString PortalUser();

// The tables the portal reads: the calls and the books the call list joins (ats_phone,
// ats_org, ats_departm, ats_division, ats_doljnost, ats_people, room, ats_tarplan,
// phonemask), the heads of the units (ats_unit_heads) and the firm's details of the
// printed reports (ats_firm). ats_people is also what the login reads.
QStringList PortalTables();

// The rights of the portal's account on database `name`, as statements for account
// (quoted 'user'@'host'): select on PortalTables(), and temporary tables of its own
// connection (the report engine stores a long report's rows in one, so that a download
// of any length takes bounded memory). Any earlier right of the account is revoked
// first: no write of any stored table, no other table, no schema change.
QStringList PortalGrantStatements(const QString &name, const QString &account);

// Creates (or updates) the portal's account with exactly those rights.
void GrantPortalAccount(Database &db, const QString &name, const QString &user, const QString &host,
                        const QString &password);

// Drops the database `name` when it exists.
void DropDatabase(Database &db, const QString &name);

} // namespace dbsetup
