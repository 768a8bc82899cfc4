#pragma once

// What the archive server answers to each command of the client (codes of
// arcprotocol.h). GUI-free and without a socket: the server program hands every
// whole message to ArcCommands::handle and sends the replies it returns.

#include "administration/archive/core/arcprotocol.h"
#include "administration/archive/core/callarchive.h"
#include "administration/arcserver/core/arcserversettings.h"
#include "shared/core/applog.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace archive {

// The server's log: arcserver.log (dated lines, code page 1251) and, for the
// service's journal, standard error.
class ServerLog {
public:
    ServerLog() = default;
    explicit ServerLog(LogFile file, bool echo = false) : m_file(std::move(file)), m_echo(echo) {}
    const LogFile &file() const { return m_file; }
    // One dated line; a log that cannot be written is passed over.
    void write(const QString &text) const;

private:
    LogFile m_file;
    bool m_echo = false;
};

// The files the server serves from its archive folder.
enum class ServedFile {
    None,    // any other name: refused
    Archive, // "<db>_ddmmyyhhmm.zip", the archives MakeArchive writes (restorable)
    Dump,    // "<db>_ddmmyyhhmm.sql", the SQL dumps of the "text archive" command
};
// What the name is. Only a bare file name of the exact form counts: no folder, no
// "..", nothing before or after.
ServedFile ServedFileKind(const QString &database, const QString &name);
// The SQL dump's name: folder + "/" + database + "_ddmmyyhhmm.sql".
QString DumpFileName(const QString &folder, const QString &database, const QDateTime &when);

// The temporary files that a killed archive, dump or restore run leaves behind: in the
// archive folder the hidden files ".<db>_XXXXXX.sql" (restore, dump) and ".<db>_XXXXXX.zip"
// (an archive before it gets its name, with the packer's ".zip.XXXXXX"), the restore
// account's option file ".talvora-load-XXXXXX.cnf", and the unfinished archives and
// dumps "<name>.zip.XXXXXX" / "<name>.sql.XXXXXX"; in tmpFolder
// the option files "talvora-dump-XXXXXX.cnf" / "talvora-restore-XXXXXX.cnf" of this
// user (they hold the database password). Full paths; nothing else is matched.
QStringList LeftoverTemporaryFiles(const QString &archiveFolder, const QString &database, const QString &tmpFolder);

// The list reply's text: a four-digit count, then each name followed by ";"
// (at most 9999 names); a folder that cannot be read gives 0xA6 and the reason.
QByteArray ArchiveListText(const QStringList &names);

// Runs a program to its end without a shell: systemctl for the service and power
// commands. False when it could not be run; output gets what it printed.
using CommandRunner =
    std::function<bool(const QString &program, const QStringList &arguments, QString *output, int *exitCode)>;
CommandRunner SystemCommandRunner();

// What the server does besides sending the replies.
enum class ServerAction {
    None,
    StopNetwork, // stop listening and close every connection (0x10005)
    Quit,        // end the program (0x30009)
};

struct CommandOutcome {
    QList<ArcMessage> replies;
    ServerAction action = ServerAction::None;
};

class ArcCommands {
public:
    ArcCommands(ArcServerSettings settings, ServerLog log, CommandRunner runner = {});

    const ArcServerSettings &settings() const { return m_settings; }

    // The commands that take long (archive, SQL dump, restore): the server runs them
    // on a worker thread, one at a time, after sending JobStartReply.
    static bool IsJob(qint32 code);
    static ArcMessage JobStartReply(qint32 code);
    // The code and short name of a command for the log ("0x10001 создать архив").
    static QString CommandName(qint32 code);

    // The replies to one command. The job commands report their progress through
    // hooks.progress and stop between steps when hooks.cancelled says so. Safe to
    // call from a worker thread: it opens its own connections.
    CommandOutcome handle(const ArcMessage &command, const JobHooks &hooks = {}) const;

    // The archive folder's served files, oldest first.
    QStringList servedFiles() const;

private:
    ArcMessage test() const;
    ArcMessage list() const;
    ArcMessage fileSize(const QString &name) const;
    ArcMessage allSizes() const;
    ArcMessage freeSpace() const;
    ArcMessage remove(const QString &name) const;
    QList<ArcMessage> makeArchive(const JobHooks &hooks) const;
    ArcMessage sqlDump(const JobHooks &hooks) const;
    ArcMessage restore(const QString &name, const JobHooks &hooks) const;
    ArcMessage service(qint32 code) const;
    ArcMessage serviceStatus() const;
    ArcMessage power(qint32 code, const QString &user) const;
    // The folder's trouble, or empty when it is an existing, readable folder.
    QString folderProblem() const;
    // The path of a served file of the folder; empty (with the reply text in `refused`) otherwise.
    QString servedPath(const QString &name, QString *refused) const;

    ArcServerSettings m_settings;
    ServerLog m_log;
    CommandRunner m_runner;
};

} // namespace archive
