#pragma once

// The call archive: one ZIP file "<db>_ddmmyyhhmm.zip" that holds a consistent,
// restorable copy of the call database (`<db>.sql`, an SQL text for the `mariadb`
// client, written by the program from one consistent snapshot: sqldump.h) and a manifest
// of the tables with their row counts and CHECKSUM TABLE values in that same snapshot.
// The window "Архивация" and `talvora archive` both run MakeArchive.

#include "shared/core/database.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace archive {

// What the archive job tells its caller. Every member may be left empty.
struct JobHooks {
    // A short text of the current step.
    std::function<void(const QString &text)> status;
    // The whole job's progress, 0 to 100.
    std::function<void(int percent)> progress;
    // Asked while the job runs; true stops it as a failure ("Архивация прервана").
    std::function<bool()> cancelled;

    void setStatus(const QString &text) const
    {
        if (status)
            status(text);
    }
    void setProgress(int percent) const
    {
        if (progress)
            progress(percent);
    }
    bool isCancelled() const { return cancelled && cancelled(); }
};

// One table of the manifest.
struct TableFacts {
    QString name;
    qint64 rows = 0;
    // CHECKSUM TABLE's value as the server prints it (empty for NULL).
    QString checksum;

    bool operator==(const TableFacts &other) const = default;
};

// The manifest file of an archive: "table<TAB>rows<TAB>checksum" lines under a
// header of "#" lines.
QString ManifestText(const QString &database, const QDateTime &taken, const QList<TableFacts> &tables);
// The tables of a manifest text; lines that are not table lines are passed over.
QList<TableFacts> ParseManifest(const QString &text);

// Name of the manifest entry in the archive.
inline QString ManifestEntryName()
{
    return QStringLiteral("manifest.txt");
}
// Name of the dump entry: the database name + ".sql".
QString DumpEntryName(const QString &database);

// folder (trimmed) + "/" + database + "_" + when as "ddmmyyhhmm" + ".zip".
QString ArchiveFileName(const QString &folder, const QString &database, const QDateTime &when);
// The name of the n-th file of one minute: `path` itself for n <= 1, otherwise "_n" before
// the extension ("cdr_0703151230_2.zip").
QString NumberedFileName(const QString &path, int n);

// How PublishFile puts a finished file under its name. Each way refuses to replace a file;
// the next one is tried where the file system cannot do the first.
enum class PublishWay {
    RenameNoReplace,   // renameat2(RENAME_NOREPLACE)
    Link,              // link() the new name, unlink() the temporary one
    ReserveThenRename, // create the name exclusively (O_EXCL), then rename over that empty file
};
// Moves the finished file `temp` (in the folder of `path`) to the first free name of
// NumberedFileName(path, 1, 2, ...) and returns that name. An existing file is never
// replaced, whoever made it and whenever. Raises AppError when no name can be taken.
QString PublishFile(const QString &temp, const QString &path, PublishWay first = PublishWay::RenameNoReplace);

// The facts the archive's comment states.
struct ArchiveFacts {
    QDateTime packed;
    QString databaseFolder; // the server's folder of the database, for information
    QString archiveFolder;  // as entered
    QString computer;
    QString user;
    QString diskLine; // what follows "Размер диска на котором расположена база данных: "
    int files = 0;
    QString system;
    QString memory;
    int cpuMHz = 0;
};
// The facts of this computer for a database folder and an archive folder.
ArchiveFacts CollectArchiveFacts(const QString &databaseFolder, const QString &archiveFolder, int files);
// The ZIP file comment, lines joined by CR LF.
QString ArchiveComment(const ArchiveFacts &facts);

// The base tables of the connection's database, in name order.
QStringList BaseTables(Database &db);
// One table's row count and CHECKSUM TABLE value, as the manifest holds them.
TableFacts ReadTableFacts(Database &db, const QString &table);
// The server's tool to run: `chosen` when set, else the first of `names` found on PATH
// (the first name when none is found, so that the error names it).
QString FindServerTool(const QString &chosen, const QStringList &names);

// The server tools' options file (the archive server's SQL dump, the restore's client):
// a [client] group with host, port or socket, user and password (quoted and escaped as
// the option file syntax wants). It is written readable by its owner only: the password
// never goes on a command line.
QByteArray DumpOptionsText(const ConnectionSettings &server);
// The dump tool's arguments: the options file first (it must be), then a consistent
// snapshot of the database with routines and triggers, texts as their stored bytes
// (character set binary), written to standard output.
QStringList DumpArguments(const QString &optionsFile, const QString &database);

// The server's data directory followed by the database name and "/", as the server
// reports it (the folder need not be on this computer); empty when unknown.
QString ServerDatabaseFolder(Database &db);

// Where the archive folder is kept: `[ARC]` `PathToArc` of Setting/admin.ini.
QString ReadPathToArc();
bool WritePathToArc(const QString &path);

struct ArchiveOptions {
    // The folder of the archives (as entered; trimmed before use).
    QString folder;
    // The program folder's Backup.log; empty: not written.
    QString backupLog;
    // The moment that names the archive; invalid: now.
    QDateTime when;
};

struct ArchiveResult {
    QString path;
    int files = 0;
    QList<TableFacts> tables;
};

// "Ошибка архивации. Код ошибки: " + cause: the text that is logged and shown.
QString ArchiveErrorText(const QString &cause);

// Takes the archive of the database of `server`. The archive never replaces a file: in a
// minute that has one already it gets the next free NumberedFileName. Its entries and the
// file itself are its owner's only (mode 0600). On failure no archive file is left, the error text
// (ArchiveErrorText) is appended to `log` without date and raised as AppError.
// The manifest and the copy are read in one consistent snapshot of one connection, so
// both hold the same rows; no table is locked and writers go on meanwhile. On a cluster
// the snapshot is the one of the node the connection reached.
ArchiveResult MakeArchive(const ConnectionSettings &server, const ArchiveOptions &options, const LogFile &log,
                          const JobHooks &hooks = {});

} // namespace archive
