// Archives, SQL dumps and restores of a real database through the server's commands:
// a restore brings the archived rows back and checks them against the manifest; a
// damaged archive leaves the database as it was.
#include "administration/arcserver/core/arccommands.h"
#include "administration/arcserver/core/arcrestore.h"
#include "administration/arcserver/core/arcserver.h"
#include "shared/core/apperror.h"
#include "shared/core/cp1251.h"
#include "shared/core/sqltext.h"
#include "support/ratingdata.h"
#include "support/testdb.h"
#include "support/zipentry.h"
#include "testclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <zip.h>

namespace archive {

TEST(ArcRestore, ManifestMismatchNamesEveryDifference)
{
    const QList<TableFacts> manifest = {{QStringLiteral("ats_cdr"), 10, QStringLiteral("111")},
                                        {QStringLiteral("ats_phone"), 5, QStringLiteral("222")},
                                        {QStringLiteral("ats_user"), 1, QStringLiteral("333")}};
    EXPECT_EQ(ManifestMismatch(manifest, manifest), QString());
    const QList<TableFacts> found = {{QStringLiteral("ATS_CDR"), 9, QStringLiteral("111")},
                                     {QStringLiteral("ats_phone"), 5, QStringLiteral("999")},
                                     {QStringLiteral("ats_new"), 0, QString()}};
    EXPECT_EQ(ManifestMismatch(manifest, found),
              QStringLiteral("ats_cdr: записей 9, по описанию 10; ats_phone: контрольная сумма 999, по описанию 222; "
                             "нет таблицы ats_user; лишняя таблица ats_new"));
}

namespace {

// Writes a ZIP file of the given entries.
void writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    for (const auto &[name, data] : entries) {
        zip_source_t *s = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        ASSERT_GE(zip_file_add(z, name.toUtf8().constData(), s, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool ownerOnly(const QString &path)
{
    return (QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser)) ==
           (QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

class ArcRestoreJob : public DatabaseSuite {
protected:
    static void SetUpTestSuite()
    {
        DatabaseSuite::SetUpTestSuite();
        if (!TestDatabase::available())
            return;
        RawRow raw;
        for (int i = 0; i < 200; ++i) {
            raw.intNumb = 100 + i % 40;
            raw.seconds = i;
            AddRaw(db(), raw);
        }
    }

    ArcServerSettings settings() const
    {
        ArcServerSettings s;
        s.archiveFolder = m_folder.path();
        s.database = TestDatabase::serverSettings();
        s.database.database = tdb().name();
        return s;
    }
    ArcCommands commands() const { return ArcCommands(settings(), ServerLog(LogFile(tdb().logPath()))); }

    QString ask(qint32 code, const QString &arg = {}) const
    {
        const CommandOutcome out = commands().handle(ArcMessage{code, cp1251::encode(arg)});
        QStringList texts;
        for (const ArcMessage &m : out.replies)
            texts << QStringLiteral("%1:").arg(m.code, 0, 16) + cp1251::decode(m.text);
        return texts.join(QLatin1Char('|'));
    }

    // A new archive of the database: its file name.
    QString archive() const
    {
        const QString reply = ask(cmdMakeArchive);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^10002:Архивация выполнена. Создан архив: (\\S+\\.zip)")).match(reply);
        EXPECT_TRUE(m.hasMatch()) << reply.toStdString();
        return m.captured(1);
    }

    // Every table with its row count and checksum: what a restore may change.
    static QList<TableFacts> facts()
    {
        QList<TableFacts> out;
        QSqlQuery q = db().newQuery();
        db().OpenSql(q,
                     QStringLiteral("select table_name from information_schema.tables where table_schema=database() "
                                    "and table_type=\"BASE TABLE\" order by table_name"),
                     true);
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        for (const QString &name : names) {
            TableFacts f{name, db().SelectInt(QStringLiteral("select count(*) from ") + SqlIdentifier(name)), {}};
            QSqlQuery c = db().newQuery();
            db().OpenSql(c, QStringLiteral("checksum table ") + SqlIdentifier(name), true);
            if (c.next())
                f.checksum = c.value(1).toString();
            out << f;
        }
        return out;
    }

    static bool scratchExists()
    {
        return db().SelectInt(QStringLiteral("select count(*) from information_schema.schemata where schema_name=") +
                              SqlQuote(RestoreDatabaseName(tdb().name()))) > 0;
    }

    QStringList archives() const
    {
        return QDir(m_folder.path()).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
    }

    // The accounts a restore makes for loading a copy: none may outlive it.
    static qint64 loadAccounts()
    {
        return db().SelectInt(QStringLiteral("select count(*) from mysql.user where user like 'talvora\\_load\\_%'"));
    }

    // The minute an archive's name gives.
    static QDateTime minuteOf(const QString &name)
    {
        const QString d = name.mid(tdb().name().size() + 1, 10);
        return QDateTime(QDate(2000 + d.mid(4, 2).toInt(), d.mid(2, 2).toInt(), d.mid(0, 2).toInt()),
                         QTime(d.mid(6, 2).toInt(), d.mid(8, 2).toInt()));
    }

    QTemporaryDir m_folder;
};

TEST_F(ArcRestoreJob, ARestoreBringsTheArchivedRowsBack)
{
    const QString name = archive();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(ownerOnly(m_folder.filePath(name)));
    const QList<TableFacts> archived = facts();

    // Rows deleted, changed and added, and a table that was not there.
    db().ExecSql(QStringLiteral("delete from ats_cdr where id_cdr % 3 = 0"));
    db().ExecSql(QStringLiteral("update ats_cdr set SpeakTimeSec = SpeakTimeSec + 1 where id_cdr % 3 = 1"));
    AddRaw(db(), RawRow{});
    db().ExecSql(QStringLiteral("create table t_later (id int primary key)"));
    const QList<TableFacts> changed = facts();
    ASSERT_NE(changed, archived);

    const QString reply = ask(cmdRestore, name);
    EXPECT_TRUE(reply.startsWith(QStringLiteral("69:База данных восстановлена из архива \"") + name))
        << reply.toStdString();
    EXPECT_TRUE(reply.contains(QStringLiteral("проверены числа записей и контрольные суммы"))) << reply.toStdString();
    EXPECT_EQ(facts(), archived);
    EXPECT_FALSE(scratchExists());

    // The database as it was before the restore is kept in an archive of its own.
    const QStringList files = archives();
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    const QString before = files[0] == name ? files[1] : files[0];
    EXPECT_TRUE(reply.contains(before)) << reply.toStdString();
    EXPECT_TRUE(ownerOnly(m_folder.filePath(before)));
    EXPECT_EQ(ParseManifest(QString::fromUtf8(ZipEntry(m_folder.filePath(before), "manifest.txt"))), changed);
    // The archive restored from is untouched.
    EXPECT_EQ(ParseManifest(QString::fromUtf8(ZipEntry(m_folder.filePath(name), "manifest.txt"))), archived);
    EXPECT_EQ(loadAccounts(), 0);

    // An ordinary archive taken in the minute of the copy before the restore gets a name
    // of its own: the copy stays as it was.
    const QByteArray copy = readFile(m_folder.filePath(before));
    ArchiveOptions same;
    same.folder = m_folder.path();
    same.when = minuteOf(before);
    const QString later = MakeArchive(settings().database, same, tdb().db().log()).path;
    EXPECT_NE(later, m_folder.filePath(before));
    EXPECT_NE(later, m_folder.filePath(name));
    EXPECT_EQ(readFile(m_folder.filePath(before)), copy);
    EXPECT_EQ(archives().size(), 3);
    EXPECT_TRUE(ask(cmdListArchives).contains(QFileInfo(later).fileName() + QLatin1Char(';')));
    // And so does the one asked over the network (the minute of now).
    EXPECT_NE(archive(), QString());
    EXPECT_EQ(readFile(m_folder.filePath(before)), copy);
    EXPECT_EQ(readFile(m_folder.filePath(name)).isEmpty(), false);
}

TEST_F(ArcRestoreJob, EveryByteOfATextSurvivesAnArchiveAndARestore)
{
    // 0x98 is undefined in cp1251; the others are Cyrillic, quotes and a backslash.
    const QString bytes = QStringLiteral("concat('8', unhex('98'), 'x', unhex('C0FF98'), '''\\\\\"')");
    db().ExecSql(QStringLiteral("update ats_cdr set CallNumb=") + bytes + QStringLiteral(" where id_cdr=11"));
    db().ExecSql(QStringLiteral("update ats_people set name=concat(name, unhex('98')), prim=unhex('989898')"));
    const QString read = QStringLiteral("select concat((select hex(CallNumb) from ats_cdr where id_cdr=11), '/', "
                                        "(select group_concat(hex(name), hex(prim) order by id_people) from "
                                        "ats_people))");
    const QString stored = db().SelectText(read);
    ASSERT_TRUE(stored.startsWith(QStringLiteral("3898"))) << stored.toStdString();
    const QList<TableFacts> archived = facts();
    const QString name = archive();
    ASSERT_FALSE(name.isEmpty());

    db().ExecSql(QStringLiteral("update ats_cdr set CallNumb='1' where id_cdr=11"));
    db().ExecSql(QStringLiteral("update ats_people set prim=''"));
    const QString reply = ask(cmdRestore, name);
    EXPECT_TRUE(reply.startsWith(QStringLiteral("69:База данных восстановлена"))) << reply.toStdString();
    EXPECT_EQ(db().SelectText(read), stored);
    EXPECT_EQ(facts(), archived);
}

TEST_F(ArcRestoreJob, AnArchiveOfTheFormerDumpFormatStillRestores)
{
    // An archive as the program wrote it when texts went out through QUOTE in utf8mb4.
    // Its two entries, taken from an archive of this suite's database written then.
    const QString data = QStringLiteral(PBX_SOURCE_DIR "/tests/administration/arcserver/core/arcrestore_oldformat");
    const QByteArray dump = readFile(data + QStringLiteral(".sql"));
    const QByteArray manifest = readFile(data + QStringLiteral("_manifest.txt"));
    ASSERT_TRUE(dump.contains("INSERT INTO `ats_cdr`"));
    ASSERT_TRUE(dump.contains("'Петров Пётр'")); // texts as UTF-8 text, not as bytes
    const QString name = tdb().name() + QStringLiteral("_0101000008.zip");
    writeZip(m_folder.filePath(name),
             {{DumpEntryName(tdb().name()), dump}, {QStringLiteral("manifest.txt"), manifest}});

    const QString reply = ask(cmdRestore, name);
    EXPECT_TRUE(reply.startsWith(QStringLiteral("69:База данных восстановлена"))) << reply.toStdString();
    EXPECT_EQ(facts(), ParseManifest(QString::fromUtf8(manifest)));
    EXPECT_EQ(db().SelectText(QStringLiteral("select CallNumb from ats_cdr where id_cdr=7")),
              QStringLiteral("Иванов \"Ёж\" \\ 'x'"));
    EXPECT_EQ(db().SelectText(QStringLiteral("select pwd from ats_people where name='Петров Пётр'")),
              QStringLiteral("хэш№1"));
}

TEST_F(ArcRestoreJob, ACraftedDumpTouchesNeitherTheLiveDatabaseNorTheFileSystem)
{
    const QString good = archive();
    ASSERT_FALSE(good.isEmpty());
    const QString dumpEntry = DumpEntryName(tdb().name());
    const QByteArray dump = ZipEntry(m_folder.filePath(good), dumpEntry.toUtf8().constData());
    const QByteArray manifest = ZipEntry(m_folder.filePath(good), "manifest.txt");
    ASSERT_FALSE(dump.isEmpty());
    const QString marker = m_folder.filePath(QStringLiteral("marker"));
    const QByteArray live = SqlIdentifier(tdb().name()).toUtf8();
    const QByteArray insert = "insert into ats_cdr (ats_name, ats_DateTime, IntNumb, secFromATS) values ('X', now(), "
                              "1, 424242);\n";
    // Each after a whole, good copy: the manifest holds whatever the line did elsewhere.
    const struct {
        const char *what;
        QByteArray line;
        const char *says;
    } cases[] = {
        {"shell escape", "\\! touch " + marker.toUtf8() + "1\n", "Unknown command"},
        {"system command", "system touch " + marker.toUtf8() + "2\n", "ERROR 1064"},
        {"source a file", "\\. " + marker.toUtf8() + "0\n", "Unknown command"},
        {"use of the live database", "USE " + live + ";\n" + insert, "Access denied"},
        {"live database named",
         "insert into " + live + ".ats_cdr (ats_name, IntNumb, secFromATS) values ('X', 1, 7);\n", "denied"},
        {"file written by the server", "select 1 into outfile '" + marker.toUtf8() + "3';\n", "Access denied"},
        {"new database", "create database " + SqlIdentifier(tdb().name() + QStringLiteral("_x")).toUtf8() + ";\n",
         "Access denied"},
        {"view over the live database", "create view v as select * from " + live + ".ats_cdr;\n", "denied"},
        {"trigger", "create trigger tr before insert on ats_cdr for each row set new.IntNumb=1;\n",
         "недопустимые объекты: trigger tr"},
    };
    writeFile(marker + QStringLiteral("0"), insert);
    const QList<TableFacts> before = facts();
    int n = 0;
    for (const auto &c : cases) {
        const QString name = tdb().name() + QStringLiteral("_%1010000010.zip").arg(++n, 2, 10, QLatin1Char('0'));
        writeZip(m_folder.filePath(name), {{dumpEntry, dump + c.line}, {QStringLiteral("manifest.txt"), manifest}});
        const QString reply = ask(cmdRestore, name);
        EXPECT_TRUE(reply.startsWith(QStringLiteral("69:Ошибка восстановления: ")))
            << c.what << ": " << reply.toStdString();
        EXPECT_TRUE(reply.contains(QString::fromUtf8(c.says))) << c.what << ": " << reply.toStdString();
        EXPECT_FALSE(reply.contains(QStringLiteral("INSERT INTO"))) << c.what << ": the statement is not echoed";
        EXPECT_EQ(facts(), before) << c.what;
        EXPECT_FALSE(scratchExists()) << c.what;
        EXPECT_EQ(loadAccounts(), 0) << c.what;
        for (const char *m : {"1", "2", "3"})
            EXPECT_FALSE(QFileInfo::exists(marker + QString::fromLatin1(m))) << c.what;
    }
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from information_schema.schemata where schema_name=") +
                             SqlQuote(tdb().name() + QStringLiteral("_x"))),
              0);
    // The good copy itself still restores.
    EXPECT_TRUE(ask(cmdRestore, good).startsWith(QStringLiteral("69:База данных восстановлена")));
}

TEST_F(ArcRestoreJob, ADamagedArchiveLeavesTheDatabaseAsItWas)
{
    const QString good = archive();
    ASSERT_FALSE(good.isEmpty());
    const QString goodPath = m_folder.filePath(good);
    const QString dumpEntry = DumpEntryName(tdb().name());
    const QByteArray dump = ZipEntry(goodPath, dumpEntry.toUtf8().constData());
    const QByteArray manifest = ZipEntry(goodPath, "manifest.txt");
    ASSERT_FALSE(dump.isEmpty());
    QString wrongCount = QString::fromUtf8(manifest);
    wrongCount.replace(QRegularExpression(QStringLiteral("\nats_cdr\t(\\d+)\t")), QStringLiteral("\nats_cdr\t1\t"));
    ASSERT_NE(wrongCount.toUtf8(), manifest);
    // Cut inside an insert of ats_cdr, and cut cleanly after a whole statement.
    const qsizetype insert = dump.indexOf("INSERT INTO `ats_cdr`");
    ASSERT_GT(insert, 0);
    const QByteArray cutMidStatement = dump.left(insert + 100);
    const QByteArray cutAfterStatement = dump.left(insert);

    // Names of the ninth minute of the first hour of days gone by: no archive clashes with them.
    const struct {
        const char *what;
        QString name;
        std::function<void(const QString &path)> make;
        const char *says;
    } cases[] = {
        {"not a zip file", tdb().name() + QStringLiteral("_0101000009.zip"),
         [](const QString &p) { writeFile(p, "this is no archive at all"); }, "не читается"},
        {"file cut short", tdb().name() + QStringLiteral("_0201000009.zip"),
         [&](const QString &p) { writeFile(p, readFile(goodPath).left(readFile(goodPath).size() / 2)); },
         "не читается"},
        {"no manifest", tdb().name() + QStringLiteral("_0301000009.zip"),
         [&](const QString &p) {
             writeZip(p, {{dumpEntry, dump}});
         },
         "manifest.txt"},
        {"dump cut inside a statement", tdb().name() + QStringLiteral("_0401000009.zip"),
         [&](const QString &p) {
             writeZip(p, {{dumpEntry, cutMidStatement}, {QStringLiteral("manifest.txt"), manifest}});
         },
         "не загружена"},
        {"dump cut between statements", tdb().name() + QStringLiteral("_0501000009.zip"),
         [&](const QString &p) {
             writeZip(p, {{dumpEntry, cutAfterStatement}, {QStringLiteral("manifest.txt"), manifest}});
         },
         "не совпадает с его описанием"},
        {"manifest that disagrees", tdb().name() + QStringLiteral("_0601000009.zip"),
         [&](const QString &p) {
             writeZip(p, {{dumpEntry, dump}, {QStringLiteral("manifest.txt"), wrongCount.toUtf8()}});
         },
         "ats_cdr: записей"},
    };
    db().ExecSql(QStringLiteral("delete from ats_cdr where id_cdr % 5 = 0")); // differs from every archive
    const QList<TableFacts> before = facts();
    for (const auto &c : cases) {
        c.make(m_folder.filePath(c.name));
        const QString reply = ask(cmdRestore, c.name);
        EXPECT_TRUE(reply.startsWith(QStringLiteral("69:Ошибка восстановления: ")))
            << c.what << ": " << reply.toStdString();
        EXPECT_TRUE(reply.contains(QString::fromUtf8(c.says))) << c.what << ": " << reply.toStdString();
        EXPECT_TRUE(reply.endsWith(QStringLiteral("База данных не изменена."))) << c.what;
        EXPECT_EQ(facts(), before) << c.what;
        EXPECT_FALSE(scratchExists()) << c.what;
    }
}

TEST_F(ArcRestoreJob, TheAccountTheManualDescribesMayRestoreAndOneWithoutTheRightsIsRefusedClearly)
{
    const QString user = QStringLiteral("arcsrv_%1").arg(QCoreApplication::applicationPid());
    const QString password = QStringLiteral("arc'pw\\");
    const QStringList hosts = {QStringLiteral("%"), QStringLiteral("localhost")};
    auto account = [&](const QString &host) { return SqlQuote(user) + QLatin1Char('@') + SqlQuote(host); };
    auto grant = [&](bool full) {
        for (const QString &host : hosts) {
            db().ExecSql(QStringLiteral("drop user if exists ") + account(host));
            db().ExecSql(QStringLiteral("create user ") + account(host) + QStringLiteral(" identified by ") +
                         SqlQuote(password));
            db().ExecSql(QStringLiteral("grant all privileges on ") + SqlIdentifier(tdb().name()) +
                         QStringLiteral(".* to ") + account(host));
            db().ExecSql(QStringLiteral("grant all privileges on ") + SqlIdentifier(RestoreDatabaseName(tdb().name())) +
                         QStringLiteral(".* to ") + account(host) +
                         (full ? QStringLiteral(" with grant option") : QString()));
            if (full)
                db().ExecSql(QStringLiteral("grant create user on *.* to ") + account(host));
        }
    };
    ArcServerSettings s = settings();
    s.database.user = user;
    s.database.password = password;
    const ArcCommands server(s, ServerLog(LogFile(tdb().logPath())));
    auto restore = [&](const QString &name) {
        const CommandOutcome out = server.handle(ArcMessage{cmdRestore, cp1251::encode(name)});
        return out.replies.isEmpty() ? QString() : cp1251::decode(out.replies.last().text);
    };

    const QString name = archive();
    ASSERT_FALSE(name.isEmpty());
    db().ExecSql(QStringLiteral("delete from ats_cdr where id_cdr % 7 = 0"));
    const QList<TableFacts> before = facts();

    grant(false);
    const QString refused = restore(name);
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Ошибка восстановления: не удалось создать учётную запись для "
                                                  "загрузки копии")))
        << refused.toStdString();
    EXPECT_EQ(facts(), before);
    EXPECT_EQ(loadAccounts(), 0);
    EXPECT_EQ(archives().size(), 1) << "refused before the current database was archived";

    grant(true);
    const QString restored = restore(name);
    EXPECT_TRUE(restored.startsWith(QStringLiteral("База данных восстановлена"))) << restored.toStdString();
    EXPECT_NE(facts(), before);
    EXPECT_EQ(loadAccounts(), 0);
    for (const QString &host : hosts)
        db().ExecSql(QStringLiteral("drop user if exists ") + account(host));
}

TEST_F(ArcRestoreJob, ACopyOfTheCurrentDatabaseThatWouldNotRestoreStopsTheRestore)
{
    const QString name = archive();
    ASSERT_FALSE(name.isEmpty());
    // A table of an engine that keeps its rows in a file of its own: its copy is refused
    // when loaded, so the archive taken before the restore could not bring it back.
    try {
        db().ExecSql(QStringLiteral("create table zz_csv (a int not null) engine=CSV"));
    } catch (const AppError &e) {
        GTEST_SKIP() << "no CSV engine: " << e.text().toStdString();
    }
    db().ExecSql(QStringLiteral("insert into zz_csv values (1)"));
    const QList<TableFacts> before = facts();
    const QString reply = ask(cmdRestore, name);
    EXPECT_TRUE(reply.startsWith(QStringLiteral("69:Ошибка восстановления: архив текущей базы данных ")))
        << reply.toStdString();
    EXPECT_TRUE(reply.contains(QStringLiteral("не годится для восстановления"))) << reply.toStdString();
    EXPECT_EQ(facts(), before);
    EXPECT_FALSE(scratchExists());
    EXPECT_EQ(loadAccounts(), 0);
    db().ExecSql(QStringLiteral("drop table zz_csv"));
}

TEST_F(ArcRestoreJob, TheSqlDumpIsAnOwnerOnlyTextFileInTheList)
{
    // Files of this minute's and the next minute's name: the dump replaces neither.
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList taken = {DumpFileName(m_folder.path(), tdb().name(), now),
                               DumpFileName(m_folder.path(), tdb().name(), now.addSecs(60))};
    for (const QString &path : taken)
        writeFile(path, "older");
    // A byte that cp1251 leaves undefined (and "Ж") go into the text as they are stored.
    db().ExecSql(QStringLiteral("update ats_cdr set CallNumb=concat('7', unhex('98C6'), '7') where id_cdr=13"));
    const QString reply = ask(cmdSqlDump);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^59:Создан текстовый архив: (\\S+\\.sql)")).match(reply);
    ASSERT_TRUE(m.hasMatch()) << reply.toStdString();
    const QString path = m_folder.filePath(m.captured(1));
    EXPECT_TRUE(ownerOnly(path));
    EXPECT_TRUE(readFile(path).contains("CREATE TABLE `ats_cdr`"));
    // In character set binary the dump tool writes texts in hexadecimal, as it does blobs.
    EXPECT_TRUE(readFile(path).contains(",0x3798C637,"))
        << readFile(path).mid(readFile(path).indexOf("(13,"), 120).toStdString();
    EXPECT_EQ(ServedFileKind(tdb().name(), m.captured(1)), ServedFile::Dump);
    EXPECT_TRUE(ask(cmdListArchives).contains(m.captured(1) + QLatin1Char(';')));
    EXPECT_FALSE(taken.contains(path)) << path.toStdString();
    for (const QString &older : taken)
        EXPECT_EQ(readFile(older), QByteArray("older"));
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // nothing left beside it

    // The dump tool's text, as archives were once made, restores through the load account
    // in its sandbox too, the odd byte with it.
    const QList<TableFacts> dumped = facts();
    const QString zipName = tdb().name() + QStringLiteral("_0101000011.zip");
    writeZip(m_folder.filePath(zipName), {{DumpEntryName(tdb().name()), readFile(path)},
                                          {QStringLiteral("manifest.txt"),
                                           ManifestText(tdb().name(), QDateTime::currentDateTime(), dumped).toUtf8()}});
    db().ExecSql(QStringLiteral("delete from ats_cdr where id_cdr=13"));
    const QString restored = ask(cmdRestore, zipName);
    EXPECT_TRUE(restored.startsWith(QStringLiteral("69:База данных восстановлена"))) << restored.toStdString();
    EXPECT_EQ(facts(), dumped);
    EXPECT_EQ(db().SelectText(QStringLiteral("select hex(CallNumb) from ats_cdr where id_cdr=13")),
              QStringLiteral("3798C637"));
}

TEST_F(ArcRestoreJob, AnArchiveAskedOverTheNetworkIsMadeOnTheWorkerThread)
{
    ArcServerSettings s = settings();
    s.port = 0;
    s.key = QStringLiteral("restore-test-key-0123456789");
    ArcServer server(s, ServerLog(LogFile(tdb().logPath())));
    ASSERT_TRUE(server.start());
    TestClient client(server.serverPort());
    TestClient other(server.serverPort());
    ASSERT_TRUE(client.login(s.key));
    ASSERT_TRUE(other.login(s.key));

    client.send(EncodeMessage(cmdMakeArchive));
    ASSERT_TRUE(client.waitForReplies(1));
    EXPECT_EQ(client.received[0], (ArcMessage{rplArchiving, {}}));
    // While it works the server answers other commands, and refuses a second long one.
    other.send(EncodeMessage(cmdTest, QStringLiteral("Тест соединения.")) + EncodeMessage(cmdSqlDump));
    ASSERT_TRUE(other.waitForReplies(2));
    EXPECT_EQ(other.received[0].code, rplConnected);
    if (other.received[1].code == rplWait) // the archive was already done: the dump runs
        ASSERT_TRUE(waitFor([&] { return other.received.last().code == cmdSqlDump; }, 120000));
    else
        EXPECT_TRUE(cp1251::decode(other.received[1].text).startsWith(QStringLiteral("Сервер архивации занят")))
            << cp1251::decode(other.received[1].text).toStdString();

    ASSERT_TRUE(waitFor([&] { return !client.received.isEmpty() && client.received.last().code == rplText; }, 120000));
    const QString done = cp1251::decode(client.received.last().text);
    EXPECT_TRUE(done.startsWith(QStringLiteral("Архивация выполнена. Создан архив: "))) << done.toStdString();
    for (const ArcMessage &m : client.received.mid(0, client.received.size() - 1))
        EXPECT_EQ(m.code, rplArchiving);
    EXPECT_EQ(archives().size(), 1);
    EXPECT_FALSE(server.jobRunning());
}

} // namespace archive
