#include "administration/arcserver/core/arcrestore.h"

#include "shared/core/apperror.h"
#include "shared/core/sqltext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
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

// The first minute from now whose archive name is free: the archive taken before a
// restore never replaces an archive (least of all the one being restored).
QDateTime freeArchiveMinute(const QString &folder, const QString &database)
{
    QDateTime when = QDateTime::currentDateTime();
    for (int i = 0; i < 24 * 60 && QFileInfo::exists(ArchiveFileName(folder, database, when)); ++i)
        when = when.addSecs(60);
    return when;
}

void load(const QString &program, const QString &optionsFile, const QString &database, const QString &dumpPath,
          const JobHooks &hooks)
{
    QProcess client;
    client.setProcessChannelMode(QProcess::SeparateChannels);
    client.setStandardInputFile(dumpPath);
    client.setStandardOutputFile(QProcess::nullDevice());
    client.start(program, {QStringLiteral("--defaults-file=") + optionsFile, QStringLiteral("--batch"), database});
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
    const QString errors = QString::fromLocal8Bit(client.readAllStandardError()).trimmed();
    if (client.exitStatus() != QProcess::NormalExit)
        fail(program + QStringLiteral(" завершился аварийно") + (errors.isEmpty() ? QString() : ": " + errors));
    if (client.exitCode() != 0)
        fail(QStringLiteral("копия базы из архива не загружена: ") +
             (errors.isEmpty() ? program + QStringLiteral(": код завершения %1").arg(client.exitCode()) : errors));
}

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
        if (!dump.open())
            fail(QStringLiteral("не удалось создать файл в каталоге \"") + options.folder + QStringLiteral("\": ") +
                 dump.errorString());
        dump.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const QList<TableFacts> manifest = unpack(options.archivePath, DumpEntryName(server.database), dump);
        dump.close();
        hooks.setProgress(10);
        stopWhenCancelled(hooks);

        Database live(log);
        QString error;
        if (!live.connect(server, &error))
            fail(QStringLiteral("нет соединения с базой данных \"") + server.database + QStringLiteral("\": ") + error);

        hooks.setStatus(QStringLiteral("Архивация текущей базы данных"));
        RestoreResult result;
        ArchiveOptions before;
        before.folder = options.folder;
        before.when = freeArchiveMinute(options.folder, server.database);
        JobHooks beforeHooks;
        beforeHooks.progress = [&hooks](int p) { hooks.setProgress(10 + p * 40 / 100); };
        beforeHooks.cancelled = hooks.cancelled;
        result.previousArchive = MakeArchive(server, before, log, beforeHooks).path;
        stopWhenCancelled(hooks);

        hooks.setStatus(QStringLiteral("Загрузка копии из архива"));
        QSqlQuery q = live.newQuery();
        live.OpenSql(q,
                     QStringLiteral("select default_character_set_name, default_collation_name from "
                                    "information_schema.schemata where schema_name=") +
                         SqlQuote(server.database),
                     true);
        QString charset;
        if (q.next())
            charset = QStringLiteral(" character set ") + SqlIdentifier(q.value(0).toString()) +
                      QStringLiteral(" collate ") + SqlIdentifier(q.value(1).toString());
        q.finish();
        live.ExecSql(QStringLiteral("drop database if exists ") + SqlIdentifier(scratch));
        live.ExecSql(QStringLiteral("create database ") + SqlIdentifier(scratch) + charset);
        const ScratchDatabase dropAtEnd{live, scratch, log};

        QTemporaryFile optionsFile(QDir::tempPath() + QStringLiteral("/talvora-restore-XXXXXX.cnf"));
        if (!optionsFile.open())
            fail(QStringLiteral("не удалось создать файл параметров: ") + optionsFile.errorString());
        optionsFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (optionsFile.write(DumpOptionsText(server)) < 0 || !optionsFile.flush())
            fail(QStringLiteral("не удалось записать файл параметров: ") + optionsFile.errorString());
        optionsFile.close();
        hooks.setProgress(55);
        load(FindServerTool(options.clientProgram, {QStringLiteral("mariadb"), QStringLiteral("mysql")}),
             optionsFile.fileName(), scratch, dump.fileName(), hooks);
        hooks.setProgress(85);

        hooks.setStatus(QStringLiteral("Проверка копии по описанию архива"));
        {
            Database check(log);
            ConnectionSettings s = server;
            s.database = scratch;
            if (!check.connect(s, &error))
                fail(QStringLiteral("нет соединения с базой данных \"") + scratch + QStringLiteral("\": ") + error);
            result.tables = factsOf(check);
        }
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
