#include "administration/arcserver/core/arcrestore.h"

#include "shared/core/apperror.h"
#include "shared/core/sqltext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <zip.h>

namespace archive {

namespace {

// The replaced live tables wait in the scratch database under this prefix until it is dropped.
const QString kOldPrefix = QStringLiteral("old$");

[[noreturn]] void fail(const QString &cause)
{
    throw AppError(cause, ErrorKind::Other);
}

void stopWhenCancelled(const JobHooks &hooks)
{
    if (hooks.isCancelled())
        fail(QStringLiteral("восстановление прервано"));
}

// Reads one entry of the archive into out (a file or a buffer).
template <typename Sink> void readEntry(zip_t *z, const QString &name, Sink &&sink)
{
    zip_file_t *f = zip_fopen(z, name.toUtf8().constData(), 0);
    if (!f)
        fail(QStringLiteral("в архиве нет файла ") + name);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0) {
            const QString error = QString::fromLocal8Bit(zip_file_strerror(f));
            zip_fclose(f);
            fail(QStringLiteral("архив повреждён (") + name + QStringLiteral("): ") + error);
        }
        if (n == 0)
            break;
        sink(buffer.constData(), qint64(n));
    }
    zip_fclose(f);
}

// The archive's manifest; its dump is written to dump.
QList<TableFacts> unpack(const QString &archivePath, const QString &dumpEntry, QFile &dump)
{
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        const QString text = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
        fail(QStringLiteral("архив \"") + QFileInfo(archivePath).fileName() + QStringLiteral("\" не читается: ") +
             text);
    }
    try {
        QByteArray manifestText;
        readEntry(z, ManifestEntryName(), [&](const char *data, qint64 n) { manifestText.append(data, n); });
        const QList<TableFacts> manifest = ParseManifest(QString::fromUtf8(manifestText));
        if (manifest.isEmpty())
            fail(QStringLiteral("в описании архива ") + ManifestEntryName() + QStringLiteral(" нет таблиц"));
        readEntry(z, dumpEntry, [&](const char *data, qint64 n) {
            if (dump.write(data, n) != n)
                fail(QStringLiteral("не удалось записать файл ") + dump.fileName() + QStringLiteral(": ") +
                     dump.errorString());
        });
        if (!dump.flush())
            fail(QStringLiteral("не удалось записать файл ") + dump.fileName() + QStringLiteral(": ") +
                 dump.errorString());
        zip_discard(z);
        return manifest;
    } catch (...) {
        zip_discard(z);
        throw;
    }
}

// Row counts and CHECKSUM TABLE values, read as the archive reads them for its manifest.
QList<TableFacts> factsOf(Database &db)
{
    QList<TableFacts> facts;
    for (const QString &name : BaseTables(db))
        facts << ReadTableFacts(db, name);
    return facts;
}

// The client loads the copy in its sandbox (no shell, no files, no other client
// command), without LOAD DATA LOCAL, and stops at the first failing statement.
QStringList clientArguments(const QString &optionsFile, const QString &database)
{
    return {QStringLiteral("--defaults-file=") + optionsFile,
            QStringLiteral("--batch"),
            QStringLiteral("--sandbox"),
            QStringLiteral("--binary-mode"),
            QStringLiteral("--local-infile=0"),
            database};
}

// What the client said, without the statement it echoes before its error (which may be a
// long insert): its ERROR lines when there are any, and not more than a few lines' worth.
QString clientErrors(const QByteArray &output)
{
    const QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'));
    QStringList errors;
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("ERROR")))
            errors << line.trimmed();
    QString text = errors.isEmpty() ? QString::fromLocal8Bit(output).trimmed() : errors.join(QLatin1Char(' '));
    constexpr qsizetype kLongest = 600;
    if (text.size() > kLongest)
        text = text.left(kLongest) + QStringLiteral("...");
    return text;
}

void runClient(const QString &program, const QString &optionsFile, const QString &database, const QString &dumpPath,
               const JobHooks &hooks)
{
    QProcess client;
    client.setProcessChannelMode(QProcess::SeparateChannels);
    client.setStandardInputFile(dumpPath);
    client.setStandardOutputFile(QProcess::nullDevice());
    client.start(program, clientArguments(optionsFile, database));
    if (!client.waitForStarted(30000))
        fail(QStringLiteral("не удалось запустить ") + program + QStringLiteral(": ") + client.errorString());
    while (!client.waitForFinished(200)) {
        if (client.state() == QProcess::NotRunning)
            break;
        if (hooks.isCancelled()) {
            client.kill();
            client.waitForFinished(5000);
            fail(QStringLiteral("восстановление прервано"));
        }
    }
    const QString errors = clientErrors(client.readAllStandardError());
    if (client.exitStatus() != QProcess::NormalExit)
        fail(program + QStringLiteral(" завершился аварийно") + (errors.isEmpty() ? QString() : ": " + errors));
    if (client.exitCode() != 0)
        fail(QStringLiteral("копия базы из архива не загружена: ") +
             (errors.isEmpty() ? program + QStringLiteral(": код завершения %1").arg(client.exitCode()) : errors));
}

// The account that loads copies: made for this restore with a random password and
// rights on the scratch database only, so that nothing in a copy reaches the live
// database or the server's own tables; dropped when the restore leaves, whichever way.
class LoadAccount {
public:
    LoadAccount(Database &db, const QString &scratch, const LogFile &log) : m_db(db), m_log(log)
    {
        // The host as the server sees this connection: the client connects the same way.
        const QString host = db.SelectText(QStringLiteral("select substring_index(user(), '@', -1)"));
        // One name per scratch database: the account a killed run left behind is dropped
        // here before it is made again.
        m_user = QStringLiteral("talvora_load_") +
                 QString::fromLatin1(
                     QCryptographicHash::hash(scratch.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
        QRandomGenerator *random = QRandomGenerator::system();
        for (int i = 0; i < 4; ++i)
            m_password += QStringLiteral("%1").arg(random->generate64(), 16, 16, QLatin1Char('0'));
        m_account = SqlQuote(m_user) + QLatin1Char('@') + SqlQuote(host.isEmpty() ? QStringLiteral("localhost") : host);
        try {
            db.ExecSql(QStringLiteral("drop user if exists ") + m_account);
            db.ExecSql(QStringLiteral("create user ") + m_account + QStringLiteral(" identified by ") +
                       SqlQuote(m_password));
            m_created = true;
            db.ExecSql(QStringLiteral("grant all privileges on ") + SqlIdentifier(scratch) + QStringLiteral(".* to ") +
                       m_account);
        } catch (const std::exception &e) {
            drop();
            fail(QStringLiteral("не удалось создать учётную запись для загрузки копии (учётной записи сервера "
                                "архивации нужны права CREATE USER и GRANT OPTION на базу ") +
                 scratch + QStringLiteral("): ") + ErrorText(e));
        }
    }
    ~LoadAccount() { drop(); }
    LoadAccount(const LoadAccount &) = delete;
    LoadAccount &operator=(const LoadAccount &) = delete;

    // The client's options for this account, connecting as `server` does.
    QByteArray optionsText(const ConnectionSettings &server) const
    {
        ConnectionSettings s = server;
        s.user = m_user;
        s.password = m_password;
        return DumpOptionsText(s);
    }

private:
    void drop()
    {
        if (!m_created)
            return;
        m_created = false;
        try {
            m_db.ExecSql(QStringLiteral("drop user if exists ") + m_account);
        } catch (const std::exception &e) {
            m_log.tryLine(ErrorText(e));
        }
    }

    Database &m_db;
    const LogFile &m_log;
    QString m_user;
    QString m_password;
    QString m_account;
    bool m_created = false;
};

// Drops the scratch database when the restore leaves, whichever way.
struct ScratchDatabase {
    Database &db;
    QString name;
    const LogFile &log;
    ~ScratchDatabase()
    {
        try {
            db.ExecSql(QStringLiteral("drop database if exists ") + SqlIdentifier(name));
        } catch (const std::exception &e) {
            log.tryLine(ErrorText(e));
        }
    }
};

// What a restore needs to load copies into the scratch database.
struct Loader {
    const ConnectionSettings &server;
    Database &live;
    QString scratch;
    QString charset; // " character set .. collate ..", as the live database has it
    QString program;
    QString optionsFile; // of the load account
    const LogFile &log;
    const JobHooks &hooks;
};

// Loads a copy into a fresh scratch database and reads its tables' facts there. Objects
// other than tables (views, triggers, routines, events) and tables of engines that keep
// their rows elsewhere are refused: only plain tables take the live ones' place.
QList<TableFacts> loadIntoScratch(const Loader &l, const QString &dumpPath)
{
    l.live.ExecSql(QStringLiteral("drop database if exists ") + SqlIdentifier(l.scratch));
    l.live.ExecSql(QStringLiteral("create database ") + SqlIdentifier(l.scratch) + l.charset);
    runClient(l.program, l.optionsFile, l.scratch, dumpPath, l.hooks);
    const QString others = l.live.SelectText(
        QStringLiteral("select group_concat(n separator ', ') from (select concat(table_name, ' (', table_type, ' ', "
                       "ifnull(engine, ''), ')') n from information_schema.tables where table_schema=") +
        SqlQuote(l.scratch) +
        QStringLiteral(
            " and (table_type<>'BASE TABLE' or engine not in ('InnoDB','MyISAM','Aria','MEMORY')) union all select "
            "concat('trigger ', trigger_name) from information_schema.triggers where trigger_schema=") +
        SqlQuote(l.scratch) +
        QStringLiteral(" union all select concat('routine ', routine_name) from information_schema.routines where "
                       "routine_schema=") +
        SqlQuote(l.scratch) +
        QStringLiteral(" union all select concat('event ', event_name) from information_schema.events where "
                       "event_schema=") +
        SqlQuote(l.scratch) + QStringLiteral(") o"));
    if (!others.isEmpty())
        fail(QStringLiteral("в копии из архива есть недопустимые объекты: ") + others);
    Database check(l.log);
    ConnectionSettings s = l.server;
    s.database = l.scratch;
    QString error;
    if (!check.connect(s, &error))
        fail(QStringLiteral("нет соединения с базой данных \"") + l.scratch + QStringLiteral("\": ") + error);
    return factsOf(check);
}

// A temporary file of the folder that the archive's dump is unpacked into.
void openDumpFile(QTemporaryFile &dump, const QString &folder)
{
    if (!dump.open())
        fail(QStringLiteral("не удалось создать файл в каталоге \"") + folder + QStringLiteral("\": ") +
             dump.errorString());
    dump.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

QString RestoreDatabaseName(const QString &database)
{
    return database + QStringLiteral("_restore");
}

QString ManifestMismatch(const QList<TableFacts> &manifest, const QList<TableFacts> &found)
{
    QHash<QString, TableFacts> byName;
    for (const TableFacts &f : found)
        byName.insert(f.name.toLower(), f);
    QStringList problems;
    for (const TableFacts &m : manifest) {
        const auto it = byName.constFind(m.name.toLower());
        if (it == byName.constEnd()) {
            problems << QStringLiteral("нет таблицы ") + m.name;
            continue;
        }
        if (it->rows != m.rows)
            problems << m.name + QStringLiteral(": записей %1, по описанию %2").arg(it->rows).arg(m.rows);
        else if (it->checksum != m.checksum)
            problems << m.name + QStringLiteral(": контрольная сумма %1, по описанию %2").arg(it->checksum, m.checksum);
        byName.remove(m.name.toLower());
    }
    for (const TableFacts &f : found)
        if (byName.contains(f.name.toLower()))
            problems << QStringLiteral("лишняя таблица ") + f.name;
    return problems.join(QStringLiteral("; "));
}

QString RestoreErrorText(const QString &cause)
{
    return QStringLiteral("Ошибка восстановления: ") + cause;
}

RestoreResult RestoreArchive(const ConnectionSettings &server, const RestoreOptions &options, const LogFile &log,
                             const JobHooks &hooks)
{
    try {
        hooks.setProgress(0);
        const QString scratch = RestoreDatabaseName(server.database);

        // The archive is read whole before anything changes: a damaged one stops here.
        hooks.setStatus(QStringLiteral("Чтение архива"));
        QTemporaryFile dump(
            QDir(options.folder).filePath(QStringLiteral(".") + scratch + QStringLiteral("_XXXXXX.sql")));
        openDumpFile(dump, options.folder);
        const QList<TableFacts> manifest = unpack(options.archivePath, DumpEntryName(server.database), dump);
        dump.close();
        hooks.setProgress(10);
        stopWhenCancelled(hooks);

        Database live(log);
        QString error;
        if (!live.connect(server, &error))
            fail(QStringLiteral("нет соединения с базой данных \"") + server.database + QStringLiteral("\": ") + error);

        // The live database's character set and collation for the scratch database.
        QString charset;
        {
            QSqlQuery q = live.newQuery();
            live.OpenSql(q,
                         QStringLiteral("select default_character_set_name, default_collation_name from "
                                        "information_schema.schemata where schema_name=") +
                             SqlQuote(server.database),
                         true);
            if (q.next())
                charset = QStringLiteral(" character set ") + SqlIdentifier(q.value(0).toString()) +
                          QStringLiteral(" collate ") + SqlIdentifier(q.value(1).toString());
        }

        // A server account without the rights to make the load account stops here, before
        // anything is written.
        const LoadAccount account(live, scratch, log);

        hooks.setStatus(QStringLiteral("Архивация текущей базы данных"));
        RestoreResult result;
        ArchiveOptions before;
        before.folder = options.folder;
        JobHooks beforeHooks;
        beforeHooks.progress = [&hooks](int p) { hooks.setProgress(10 + p * 25 / 100); };
        beforeHooks.cancelled = hooks.cancelled;
        const ArchiveResult previous = MakeArchive(server, before, log, beforeHooks);
        result.previousArchive = previous.path;
        stopWhenCancelled(hooks);

        const ScratchDatabase dropAtEnd{live, scratch, log};
        // The load account's options beside the archives (the server's own folder).
        QTemporaryFile optionsFile(QDir(options.folder).filePath(QStringLiteral(".talvora-load-XXXXXX.cnf")));
        if (!optionsFile.open())
            fail(QStringLiteral("не удалось создать файл параметров: ") + optionsFile.errorString());
        optionsFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (optionsFile.write(account.optionsText(server)) < 0 || !optionsFile.flush())
            fail(QStringLiteral("не удалось записать файл параметров: ") + optionsFile.errorString());
        optionsFile.close();
        const Loader loader{server,
                            live,
                            scratch,
                            charset,
                            FindServerTool(options.clientProgram, {QStringLiteral("mariadb"), QStringLiteral("mysql")}),
                            optionsFile.fileName(),
                            log,
                            hooks};

        // The copy of the current database must itself restore before it is relied on:
        // its dump loads and holds what its manifest says.
        hooks.setStatus(QStringLiteral("Проверка архива текущей базы данных"));
        {
            QTemporaryFile previousDump(
                QDir(options.folder).filePath(QStringLiteral(".") + scratch + QStringLiteral("_XXXXXX.sql")));
            openDumpFile(previousDump, options.folder);
            const QList<TableFacts> previousManifest =
                unpack(previous.path, DumpEntryName(server.database), previousDump);
            previousDump.close();
            const QString unfit = QStringLiteral("архив текущей базы данных ") + QFileInfo(previous.path).fileName() +
                                  QStringLiteral(" не годится для восстановления, восстановление не начато: ");
            QString mismatch = ManifestMismatch(previous.tables, previousManifest);
            try {
                if (mismatch.isEmpty())
                    mismatch = ManifestMismatch(previousManifest, loadIntoScratch(loader, previousDump.fileName()));
            } catch (const AppError &e) {
                fail(unfit + e.text());
            }
            if (!mismatch.isEmpty())
                fail(unfit + QStringLiteral("он не совпадает со своим описанием: ") + mismatch);
        }
        hooks.setProgress(55);
        stopWhenCancelled(hooks);

        hooks.setStatus(QStringLiteral("Загрузка копии из архива"));
        const QList<TableFacts> loaded = loadIntoScratch(loader, dump.fileName());
        hooks.setProgress(85);

        hooks.setStatus(QStringLiteral("Проверка копии по описанию архива"));
        result.tables = loaded;
        const QString mismatch = ManifestMismatch(manifest, result.tables);
        if (!mismatch.isEmpty())
            fail(QStringLiteral("копия из архива не совпадает с его описанием: ") + mismatch);
        stopWhenCancelled(hooks);

        // One statement: the live tables move into the scratch database, the restored
        // ones into the live database; the server does all of it or none.
        hooks.setStatus(QStringLiteral("Замена таблиц базы данных"));
        QStringList moves;
        for (const QString &t : BaseTables(live)) {
            for (const TableFacts &r : result.tables)
                if (r.name.compare(kOldPrefix + t, Qt::CaseInsensitive) == 0)
                    fail(QStringLiteral("недопустимое имя таблицы в архиве: ") + r.name);
            moves << SqlIdentifier(server.database) + QLatin1Char('.') + SqlIdentifier(t) + QStringLiteral(" to ") +
                         SqlIdentifier(scratch) + QLatin1Char('.') + SqlIdentifier(kOldPrefix + t);
        }
        for (const TableFacts &t : result.tables)
            moves << SqlIdentifier(scratch) + QLatin1Char('.') + SqlIdentifier(t.name) + QStringLiteral(" to ") +
                         SqlIdentifier(server.database) + QLatin1Char('.') + SqlIdentifier(t.name);
        live.ExecSql(QStringLiteral("rename table ") + moves.join(QStringLiteral(", ")));
        hooks.setProgress(100);
        return result;
    } catch (const std::exception &e) {
        throw AppError(RestoreErrorText(ErrorText(e)), ErrorKind::Other);
    }
}

} // namespace archive
