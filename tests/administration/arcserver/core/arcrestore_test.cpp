// Archives, SQL dumps and restores of a real database through the server's commands:
// a restore brings the archived rows back and checks them against the manifest; a
// damaged archive leaves the database as it was.
#include "administration/arcserver/core/arccommands.h"
#include "administration/arcserver/core/arcrestore.h"
#include "administration/arcserver/core/arcserver.h"
#include "shared/core/cp1251.h"
#include "shared/core/sqltext.h"
#include "support/ratingdata.h"
#include "support/testdb.h"
#include "support/zipentry.h"
#include "testclient.h"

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

TEST_F(ArcRestoreJob, TheSqlDumpIsAnOwnerOnlyTextFileInTheList)
{
    const QString reply = ask(cmdSqlDump);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^59:Создан текстовый архив: (\\S+\\.sql)")).match(reply);
    ASSERT_TRUE(m.hasMatch()) << reply.toStdString();
    const QString path = m_folder.filePath(m.captured(1));
    EXPECT_TRUE(ownerOnly(path));
    EXPECT_TRUE(readFile(path).contains("CREATE TABLE `ats_cdr`"));
    EXPECT_EQ(ServedFileKind(tdb().name(), m.captured(1)), ServedFile::Dump);
    EXPECT_TRUE(ask(cmdListArchives).contains(m.captured(1) + QLatin1Char(';')));
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // nothing left beside it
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
