#pragma once

// Restoring the call database from one of its archives (callarchive.h): the current
// database is archived first (a new file, never one that exists), and that archive is
// checked: its dump loaded into the scratch database "<db>_restore" must give its own
// manifest. Then the archive's dump is loaded there; its tables' row counts and
// CHECKSUM TABLE values must equal the archive's manifest; only then the restored tables
// take the place of the live ones in one RENAME TABLE statement (atomic: all or none),
// and the scratch database, which then holds the replaced tables, is dropped. Any
// failure before the swap leaves the live database as it was.
//
// A dump is loaded by the server's client tool as an account made for the restore: a
// random password (in an owner-only options file, never on a command line), rights on
// the scratch database only, dropped when the restore ends. The client runs in its
// sandbox with binary mode and no LOAD DATA LOCAL, so a crafted dump can neither run a
// command nor reach a file, the live database or any other; views, triggers, routines,
// events and tables of other engines than InnoDB, MyISAM and Aria are refused.

#include "administration/archive/core/callarchive.h"
#include "shared/core/database.h"

#include <QList>
#include <QString>

namespace archive {

// "<db>_restore"
QString RestoreDatabaseName(const QString &database);

// How the tables found differ from the manifest's; empty when they are the same.
QString ManifestMismatch(const QList<TableFacts> &manifest, const QList<TableFacts> &found);

struct RestoreOptions {
    // The archive to restore from.
    QString archivePath;
    // Where the archive of the current database goes (the archive folder).
    QString folder;
    // The client tool that loads the copy; empty: found on PATH.
    QString clientProgram;
};

struct RestoreResult {
    // The archive of the database as it was before the restore.
    QString previousArchive;
    // The restored tables, as checked against the manifest.
    QList<TableFacts> tables;
};

// "Ошибка восстановления: " + cause
QString RestoreErrorText(const QString &cause);

// Restores the database of `server` from the archive. The failure text
// (RestoreErrorText) is raised as AppError. Progress goes 0 to 100;
// hooks.cancelled is asked between the steps before the swap.
RestoreResult RestoreArchive(const ConnectionSettings &server, const RestoreOptions &options, const LogFile &log,
                             const JobHooks &hooks = {});

} // namespace archive
