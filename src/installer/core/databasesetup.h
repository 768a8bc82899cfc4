#pragma once

#include "shared/core/database.h"

#include <QString>

// The call database on a server the installer has just started: what scripts/run and
// cdr-initdb do, from the installer.
namespace installer {

struct DatabaseSetupResult {
    bool created = false;  // false: "cdr" existed and was left untouched
    QString adminPassword; // the first administrator's generated password (shown once)
    QString settingsPath;  // the program folder's Setting/admin.ini written for the programs
    QString collectorUser; // the collector's own server account (its password in that file)
};

// Whether the database `name` exists on the server (root: the server's administrator,
// no database chosen). Raises AppError when the server cannot be reached.
bool CallDatabaseExists(const ConnectionSettings &root, const QString &name = QStringLiteral("cdr"));

// Creates the database `name` with the base schema and the first administrator "Admin"
// (adminPassword, a random one when empty), the server account "userAdmin" the
// administration program connects as (on 127.0.0.1 and port), the collector's account
// "userCollector" with only the rights storing calls needs (dbsetup::CollectorGrantStatements),
// and the connection in programDir's Setting/admin.ini ([CONNECT], and the collector's
// account in [COLLECTOR]; both passwords random, in that owner-only file alone). An
// existing database is never touched (nor the accounts and file).
// Raises AppError on failure; the log is programDir's error.log.
DatabaseSetupResult SetUpCallDatabase(const ConnectionSettings &root, const QString &programDir, int port,
                                      const QString &adminPassword, const QString &name = QStringLiteral("cdr"));

} // namespace installer
