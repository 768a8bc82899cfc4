// The call archive: its name and comment, the dump tool's options, and archives of a
// real database restored into a fresh one and compared with their manifest.
#include "administration/archive/core/callarchive.h"
#include "shared/core/apperror.h"
#include "shared/core/cp1251.h"
#include "shared/core/sqltext.h"
#include "support/ratingdata.h"
#include "support/testdb.h"
#include "support/zipentry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace archive {

void PrintTo(const TableFacts &t, std::ostream *os)
{
    *os << t.name.toStdString() << ' ' << t.rows << ' ' << t.checksum.toStdString();
}

TEST(CallArchive, FileNameAndComment)
{
    const QDateTime when(QDate(2015, 3, 7), QTime(12, 30, 59));
    const struct {
        const char *folder;
        const char *name;
    } names[] = {
        {"/var/arc", "/var/arc/cdr_0703151230.zip"},
        {"  /var/arc/ ", "/var/arc/cdr_0703151230.zip"},
    };
    for (const auto &c : names)
        EXPECT_EQ(ArchiveFileName(QString::fromUtf8(c.folder), QStringLiteral("cdr"), when), QString::fromUtf8(c.name));

    ArchiveFacts f;
    f.packed = when;
    f.databaseFolder = QStringLiteral("/var/lib/mysql/cdr/");
    f.archiveFolder = QStringLiteral(" /var/arc ");
    f.computer = QStringLiteral("pbxhost");
    f.user = QStringLiteral("admin");
    f.diskLine = QStringLiteral("\"/\": всего: 10.00 GB своб. 5.00 GB");
    f.files = 2;
    f.system = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    f.memory = QStringLiteral("a\r\nb");
    f.cpuMHz = 2400;
    EXPECT_EQ(ArchiveComment(f), QStringLiteral("Упаковано программой \"Talvora\" 07.03.2015 12:30:59\r\n\r\n"
                                                "База данных: \"/var/lib/mysql/cdr/\"\r\n"
                                                "Архивы: \" /var/arc \"\r\n"
                                                "Компьютер: \"pbxhost\"\r\n"
                                                "Пользователь: \"admin\"\r\n"
                                                "Размер диска на котором расположена база данных: \"/\": всего: 10.00 "
                                                "GB своб. 5.00 GB\r\n"
                                                "Количество файлов в архиве: 2\r\n"
                                                "Операционная система: Debian GNU/Linux 12 (bookworm)\r\n"
                                                "Память: a\r\nb\r\n"
                                                "Частота процессора: 2400 mGz."));
}

TEST(CallArchive, ManifestReadsBackWhatItWrote)
{
    const QList<TableFacts> tables = {{QStringLiteral("ats_cdr"), 12, QStringLiteral("3940551243")},
                                      {QStringLiteral("ats_empty"), 0, QString()}};
    const QString text = ManifestText(QStringLiteral("cdr"), QDateTime(QDate(2026, 12, 14), QTime(1, 2, 3)), tables);
    EXPECT_TRUE(text.startsWith(QStringLiteral("# database\tcdr\n# taken\t2026-12-14 01:02:03\n")))
        << text.toStdString();
    EXPECT_EQ(ParseManifest(text), tables);
    EXPECT_EQ(ParseManifest(QStringLiteral("x\ty\tz\n\nats_a\t5\t7\r\nbroken\n")),
              (QList<TableFacts>{{QStringLiteral("ats_a"), 5, QStringLiteral("7")}}));
}

TEST(CallArchive, ThePasswordGoesToTheOptionsFileOnly)
{
    ConnectionSettings s;
    s.host = QStringLiteral("db.example");
    s.port = 3307;
    s.user = QStringLiteral("user\"x");
    s.password = QStringLiteral("pa\"ss\\w#rd\n;");
    const QStringList args = DumpArguments(QStringLiteral("/tmp/o.cnf"), QStringLiteral("cdr"));
    EXPECT_EQ(args.first(), QStringLiteral("--defaults-file=/tmp/o.cnf")); // must come first
    EXPECT_TRUE(args.contains(QStringLiteral("--single-transaction")));
    EXPECT_TRUE(args.contains(QStringLiteral("--routines")));
    EXPECT_TRUE(args.contains(QStringLiteral("--triggers")));
    EXPECT_EQ(args.last(), QStringLiteral("cdr"));
    for (const QString &a : args)
        EXPECT_FALSE(a.contains(QStringLiteral("pa")) || a.startsWith(QStringLiteral("-p"))) << a.toStdString();
    EXPECT_EQ(QString::fromUtf8(DumpOptionsText(s)), QStringLiteral("[client]\nhost=\"db.example\"\nport=3307\n"
                                                                    "user=\"user\\\"x\"\n"
                                                                    "password=\"pa\\\"ss\\\\w#rd\\n;\"\n"));
    s.socket = QStringLiteral("/run/mysqld/mysqld.sock");
    EXPECT_TRUE(QString::fromUtf8(DumpOptionsText(s))
                    .startsWith(QStringLiteral("[client]\nhost=localhost\nsocket=\"/run/mysqld/mysqld.sock\"\nuser=")));
}

namespace {

// The files of a folder, hidden ones included.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

// Archives of the suite's database, taken through an account with a password that
// needs quoting in the options file.
class CallArchiveJob : public DatabaseSuite {
protected:
    static void SetUpTestSuite()
    {
        DatabaseSuite::SetUpTestSuite();
        if (!TestDatabase::available())
            return;
        s_user = QStringLiteral("arc_%1").arg(QCoreApplication::applicationPid());
        for (const char *host : {"%", "localhost"}) {
            const QString account = SqlQuote(s_user) + QLatin1Char('@') + SqlQuote(QString::fromLatin1(host));
            db().ExecSql(QStringLiteral("drop user if exists ") + account);
            db().ExecSql(QStringLiteral("create user ") + account + QStringLiteral(" identified by ") +
                         SqlQuote(password()));
            db().ExecSql(QStringLiteral("grant all privileges on ") + SqlIdentifier(tdb().name()) +
                         QStringLiteral(".* to ") + account);
            // What a restore into a second database needs.
            db().ExecSql(QStringLiteral("grant all privileges on ") +
                         SqlIdentifier(tdb().name() + QStringLiteral("_r")) + QStringLiteral(".* to ") + account);
        }
        RawRow raw;
        for (int i = 0; i < 300; ++i) {
            raw.intNumb = 100 + i % 60;
            raw.seconds = i;
            AddRaw(db(), raw);
        }
    }
    static void TearDownTestSuite()
    {
        if (TestDatabase::available() && !s_user.isEmpty()) {
            for (const char *host : {"%", "localhost"})
                db().ExecSql(QStringLiteral("drop user if exists ") + SqlQuote(s_user) + QLatin1Char('@') +
                             SqlQuote(QString::fromLatin1(host)));
        }
        DatabaseSuite::TearDownTestSuite();
    }
    static QString password() { return QStringLiteral("Pa\"s s\\w#rd;'"); }

    static ConnectionSettings account()
    {
        ConnectionSettings s = TestDatabase::serverSettings();
        s.database = tdb().name();
        s.user = s_user;
        s.password = password();
        return s;
    }

    ArchiveOptions options(const QString &folder) const
    {
        ArchiveOptions o;
        o.folder = folder;
        o.backupLog = m_home.path() + QStringLiteral("/Backup.log");
        return o;
    }

    // Restores the archive's dump into a fresh database and returns its tables' facts,
    // taken the way the archive takes them.
    QList<TableFacts> restore(const QString &zipPath)
    {
        const QString target = tdb().name() + QStringLiteral("_r");
        db().ExecSql(QStringLiteral("drop database if exists ") + SqlIdentifier(target));
        db().ExecSql(QStringLiteral("create database ") + SqlIdentifier(target));
        const QByteArray dump = ZipEntry(zipPath, (tdb().name() + QStringLiteral(".sql")).toUtf8().constData());
        EXPECT_TRUE(dump.contains("CREATE TABLE `ats_cdr`"));
        const QString sqlPath = m_home.path() + QStringLiteral("/restore.sql");
        QFile sql(sqlPath);
        EXPECT_TRUE(sql.open(QIODevice::WriteOnly | QIODevice::Truncate));
        sql.write(dump);
        sql.close();
        const QString options = m_home.path() + QStringLiteral("/restore.cnf");
        QFile cnf(options);
        EXPECT_TRUE(cnf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cnf.write(DumpOptionsText(account()));
        cnf.close();
        QProcess client;
        client.setStandardInputFile(sqlPath);
        client.start(QStringLiteral("mariadb"), {QStringLiteral("--defaults-file=") + options, target});
        EXPECT_TRUE(client.waitForFinished(300000));
        EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();

        Database restored(tdb().db().log());
        ConnectionSettings s = account();
        s.database = target;
        QString error;
        EXPECT_TRUE(restored.connect(s, &error)) << error.toStdString();
        QList<TableFacts> facts;
        QSqlQuery q = restored.newQuery();
        restored.OpenSql(
            q,
            QStringLiteral("select table_name from information_schema.tables where table_schema=database() "
                           "and table_type=\"BASE TABLE\" order by table_name"),
            true);
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        for (const QString &name : names) {
            TableFacts f{name, restored.SelectInt(QStringLiteral("select count(*) from ") + SqlIdentifier(name)), {}};
            QSqlQuery c = restored.newQuery();
            restored.OpenSql(c, QStringLiteral("checksum table ") + SqlIdentifier(name), true);
            if (c.next() && !c.value(1).isNull())
                f.checksum = c.value(1).toString();
            facts << f;
        }
        restored.disconnect();
        db().ExecSql(QStringLiteral("drop database ") + SqlIdentifier(target));
        return facts;
    }

    static QString s_user;
    QTemporaryDir m_home;
};

QString CallArchiveJob::s_user;

TEST_F(CallArchiveJob, TheArchiveRestoresToItsManifest)
{
    QTemporaryDir folder;
    std::vector<int> seen;
    QStringList exposed; // files of the folder that others could read while the archive is written
    int looked = 0;
    JobHooks hooks;
    hooks.progress = [&](int p) {
        seen.push_back(p);
        if (p <= 5 || p >= 100)
            return;
        for (const QFileInfo &f : QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
            ++looked;
            if (f.permissions() & (QFile::ReadGroup | QFile::ReadOther))
                exposed << f.fileName();
        }
    };
    const ArchiveResult r = MakeArchive(account(), options(folder.path()), tdb().db().log(), hooks);

    EXPECT_TRUE(QFileInfo(r.path).fileName().startsWith(tdb().name() + QLatin1Char('_'))) << r.path.toStdString();
    EXPECT_EQ(filesIn(folder.path()), QStringList{QFileInfo(r.path).fileName()}); // no copy left beside it
    // It holds the whole database: its owner's only, also while it is written.
    EXPECT_EQ(QFileInfo(r.path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_GT(looked, 0);
    EXPECT_TRUE(exposed.isEmpty()) << exposed.join(QLatin1Char(' ')).toStdString();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(r.path).constData(), ZIP_RDONLY, &code);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(zip_get_num_entries(z, 0), 2);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    int length = 0;
    const QString comment = QString::fromUtf8(zip_get_archive_comment(z, &length, 0));
    zip_close(z);
    EXPECT_TRUE(comment.startsWith(QStringLiteral("Упаковано программой \"Talvora\" "))) << comment.toStdString();
    EXPECT_TRUE(comment.contains(QStringLiteral("\r\nКоличество файлов в архиве: 2\r\n"))) << comment.toStdString();
    EXPECT_TRUE(comment.contains(QStringLiteral("\r\nАрхивы: \"") + folder.path() + QStringLiteral("\"\r\n")));

    const QList<TableFacts> manifest = ParseManifest(QString::fromUtf8(ZipEntry(r.path, "manifest.txt")));
    EXPECT_EQ(manifest, r.tables);
    ASSERT_GE(manifest.size(), 10);
    const auto cdr = std::find_if(manifest.begin(), manifest.end(),
                                  [](const TableFacts &t) { return t.name == QLatin1String("ats_cdr"); });
    ASSERT_NE(cdr, manifest.end());
    EXPECT_EQ(cdr->rows, 300);
    EXPECT_FALSE(cdr->checksum.isEmpty());
    EXPECT_EQ(restore(r.path), manifest);

    QFile backup(m_home.path() + QStringLiteral("/Backup.log"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(cp1251::decode(backup.readAll()), QStringLiteral("Архивация базы данных. Файлов: 2\r\n"));
}

TEST_F(CallArchiveJob, ACopyOfManyPiecesIsOneWholeDeflateStream)
{
    // A table of several megabytes beside the calls: a copy of several pieces, compressed apart.
    db().ExecSql(QStringLiteral("create table big_notes (id int primary key, note varchar(250)) charset cp1251"));
    db().ExecSql(QStringLiteral("set session max_recursive_iterations = 100000"));
    db().ExecSql(QStringLiteral(
        "insert into big_notes with recursive n(i) as (select 0 union all select i + 1 from n where i < 29999) "
        "select i, concat('Заметка ', i * 7919 % 100003, ' ', repeat(char(65 + i % 26), 1 + i % 90), ' ', "
        "md5(i)) from n"));
    struct DropTable {
        ~DropTable() { db().ExecSql(QStringLiteral("drop table if exists big_notes")); }
    } dropAtEnd;
    QTemporaryDir folder;
    const ArchiveResult r = MakeArchive(account(), options(folder.path()), tdb().db().log());

    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(r.path).constData(), ZIP_RDONLY, &code);
    ASSERT_NE(z, nullptr);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
    ASSERT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    EXPECT_GT(st.size, 3u << 20);
    // The entry's data as stored, inflated by zlib alone: one stream that ends exactly
    // where the entry does, with the size and CRC the directory states.
    QByteArray packed;
    zip_file_t *f = zip_fopen_index(z, 0, ZIP_FL_COMPRESSED);
    ASSERT_NE(f, nullptr);
    char buffer[65536];
    for (zip_int64_t n; (n = zip_fread(f, buffer, sizeof buffer)) > 0;)
        packed.append(buffer, qsizetype(n));
    zip_fclose(f);
    zip_close(z);
    EXPECT_EQ(zip_uint64_t(packed.size()), st.comp_size);
    z_stream inflater{};
    ASSERT_EQ(inflateInit2(&inflater, -MAX_WBITS), Z_OK);
    inflater.next_in = reinterpret_cast<Bytef *>(packed.data());
    inflater.avail_in = uInt(packed.size());
    uLong crc = crc32(0, nullptr, 0);
    int rc = Z_OK;
    while (rc == Z_OK) {
        inflater.next_out = reinterpret_cast<Bytef *>(buffer);
        inflater.avail_out = sizeof buffer;
        rc = inflate(&inflater, Z_NO_FLUSH);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer), uInt(sizeof buffer - inflater.avail_out));
    }
    EXPECT_EQ(rc, Z_STREAM_END);
    EXPECT_EQ(inflater.avail_in, 0u);
    EXPECT_EQ(inflater.total_out, st.size);
    EXPECT_EQ(crc, st.crc);
    inflateEnd(&inflater);

    const QList<TableFacts> manifest = ParseManifest(QString::fromUtf8(ZipEntry(r.path, "manifest.txt")));
    EXPECT_EQ(manifest, r.tables);
    EXPECT_EQ(restore(r.path), manifest);
}

TEST_F(CallArchiveJob, AnArchiveNeverReplacesAFileAndItsEntriesAreTheOwnersOnly)
{
    QTemporaryDir folder;
    ArchiveOptions o = options(folder.path());
    o.when = QDateTime(QDate(2015, 3, 7), QTime(12, 30));
    const QString path = ArchiveFileName(folder.path(), tdb().name(), o.when);
    {
        QFile older(path);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("an archive of the same minute");
    }
    // Two more archives in that minute: each gets a name of its own.
    const QString second = MakeArchive(account(), o, tdb().db().log()).path;
    const QString third = MakeArchive(account(), o, tdb().db().log()).path;
    EXPECT_EQ(second, NumberedFileName(path, 2));
    EXPECT_EQ(third, NumberedFileName(path, 3));
    QFile older(path);
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("an archive of the same minute"));
    EXPECT_EQ(filesIn(folder.path()).size(), 3) << filesIn(folder.path()).join(QLatin1Char(' ')).toStdString();

    // The file and every entry in it (unpacked, the dump holds the users' password
    // hashes) are a regular file of their owner's only.
    for (const QString &made : {second, third}) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        int code = 0;
        zip_t *z = zip_open(QFile::encodeName(made).constData(), ZIP_RDONLY, &code);
        ASSERT_NE(z, nullptr);
        ASSERT_EQ(zip_get_num_entries(z, 0), 2);
        for (zip_uint64_t i = 0; i < 2; ++i) {
            zip_uint8_t system = 0;
            zip_uint32_t attributes = 0;
            ASSERT_EQ(zip_file_get_external_attributes(z, i, 0, &system, &attributes), 0);
            EXPECT_EQ(system, ZIP_OPSYS_UNIX) << zip_get_name(z, i, 0);
            EXPECT_EQ(attributes >> 16, zip_uint32_t(S_IFREG | 0600)) << zip_get_name(z, i, 0);
        }
        zip_close(z);
    }
    // unzip gives an unpacked entry that mode.
    QTemporaryDir out;
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), second, QStringLiteral("-d"), out.path()});
    if (unzip.waitForStarted() && unzip.waitForFinished()) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(out.filePath(DumpEntryName(tdb().name()))).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST(CallArchive, APublishedFileNeverReplacesOne)
{
    const struct {
        PublishWay way;
        const char *what;
    } ways[] = {{PublishWay::RenameNoReplace, "renameat2"},
                {PublishWay::Link, "link"},
                {PublishWay::ReserveThenRename, "exclusive create"}};
    for (const auto &w : ways) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("cdr_0703151230.zip"));
        const QStringList taken = {path, NumberedFileName(path, 2)};
        for (const QString &name : taken) {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(name.toUtf8());
        }
        const QString temp = folder.filePath(QStringLiteral(".cdr_part.zip"));
        {
            QFile f(temp);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("new");
        }
        const QString published = PublishFile(temp, path, w.way);
        EXPECT_EQ(published, folder.filePath(QStringLiteral("cdr_0703151230_3.zip"))) << w.what;
        EXPECT_FALSE(QFileInfo::exists(temp)) << w.what;
        QFile made(published);
        ASSERT_TRUE(made.open(QIODevice::ReadOnly));
        EXPECT_EQ(made.readAll(), QByteArray("new")) << w.what;
        for (const QString &name : taken) {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), name.toUtf8()) << w.what;
        }
        EXPECT_EQ(filesIn(folder.path()).size(), 3) << w.what;
    }
    EXPECT_EQ(NumberedFileName(QStringLiteral("/a.b/cdr_0703151230.sql"), 12),
              QStringLiteral("/a.b/cdr_0703151230_12.sql"));
    EXPECT_EQ(NumberedFileName(QStringLiteral("/a.b/cdr"), 2), QStringLiteral("/a.b/cdr_2"));
    EXPECT_EQ(NumberedFileName(QStringLiteral("/a/cdr.zip"), 1), QStringLiteral("/a/cdr.zip"));
    // A temporary file that is gone is an error that names the file.
    QTemporaryDir folder;
    try {
        PublishFile(folder.filePath(QStringLiteral("missing")), folder.filePath(QStringLiteral("x.zip")));
        ADD_FAILURE() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("x.zip"))) << e.text().toStdString();
    }
}

TEST_F(CallArchiveJob, AnArchiveTakenWhileCallsArriveRestoresToItsManifest)
{
    // Another connection inserts calls one at a time all through the archive.
    const QString script = m_home.path() + QStringLiteral("/inserts.sql");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (int i = 0; i < 100000; ++i)
            f.write(QStringLiteral("insert into ats_cdr (ats_name, ats_DateTime, curr_DateTime, IntNumb, LineNumb, "
                                   "CallNumb, SpeakTimeSec, secFromATS) values (\"PBX\", now(), now(), %1, \"01\", "
                                   "\"5551234\", %2, %3);\n")
                        .arg(100 + i % 60)
                        .arg(i % 600)
                        .arg(i)
                        .toUtf8());
    }
    const QString cnf = m_home.path() + QStringLiteral("/writer.cnf");
    {
        QFile f(cnf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(DumpOptionsText(account()));
    }
    QProcess writer;
    writer.setStandardInputFile(script);
    writer.start(QStringLiteral("mariadb"), {QStringLiteral("--defaults-file=") + cnf, tdb().name()});
    ASSERT_TRUE(writer.waitForStarted());
    const QString count = QStringLiteral("select count(*) from ats_cdr");
    const qint64 initial = db().SelectInt(count);
    for (int i = 0; i < 200 && db().SelectInt(count) < initial + 200; ++i)
        QThread::msleep(20);

    QTemporaryDir folder;
    const ArchiveResult r = MakeArchive(account(), options(folder.path()), tdb().db().log());
    const qint64 after = db().SelectInt(count);
    QThread::msleep(200);
    const bool stillWriting = writer.state() == QProcess::Running && db().SelectInt(count) > after;
    writer.kill();
    writer.waitForFinished();

    const auto cdr = std::find_if(r.tables.begin(), r.tables.end(),
                                  [](const TableFacts &t) { return t.name == QLatin1String("ats_cdr"); });
    ASSERT_NE(cdr, r.tables.end());
    EXPECT_GT(cdr->rows, initial + 100);
    EXPECT_LT(cdr->rows, after);
    EXPECT_TRUE(stillWriting) << "the writer ended before the archive did: the test proves nothing";
    EXPECT_EQ(restore(r.path), r.tables);
}

TEST_F(CallArchiveJob, AFailedArchiveLeavesNoFileAndSaysWhy)
{
    ConnectionSettings dead = account();
    dead.host = QStringLiteral("127.0.0.1");
    dead.socket.clear();
    dead.port = 1; // nothing listens there
    dead.connectTimeoutSec = 2;
    const struct {
        const char *what;
        ConnectionSettings server;
        QString folder;   // empty: a fresh folder
        const char *says; // part of the error
    } cases[] = {
        {"dead server", dead, {}, "нет соединения с базой данных"},
        {"unwritable folder", account(), QStringLiteral("/proc/self"), "не удалось создать файл в каталоге"},
    };
    for (const auto &c : cases) {
        QTemporaryDir fresh;
        const QString folder = c.folder.isEmpty() ? fresh.path() : c.folder;
        const QStringList before = filesIn(folder);
        const ArchiveOptions o = options(folder);
        tdb().clearLog();
        try {
            MakeArchive(c.server, o, tdb().db().log());
            ADD_FAILURE() << c.what << ": no error";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ошибка архивации. Код ошибки: ")))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << c.what << ": " << e.text().toStdString();
            EXPECT_TRUE(tdb().logLines().contains(e.text())) << c.what;
        }
        EXPECT_EQ(filesIn(folder), before) << c.what;
    }
    // The tables are not left locked by a failed run.
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_cdr")) >= 300, true);
    EXPECT_NO_THROW(db().ExecSql(QStringLiteral("update ats_cdr set disa_sec=disa_sec where 1=0")));
}

TEST_F(CallArchiveJob, ACancelledArchiveLeavesNoFileAndNoLock)
{
    // Cancelled while the facts are read, as the copy begins, while the ZIP file is written.
    for (const int at : {1, 5, 61}) {
        QTemporaryDir folder;
        int reached = 0;
        JobHooks hooks;
        hooks.progress = [&](int p) { reached = qMax(reached, p); };
        hooks.cancelled = [&] { return reached >= at; };
        try {
            MakeArchive(account(), options(folder.path()), tdb().db().log(), hooks);
            ADD_FAILURE() << "not cancelled at " << at;
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ошибка архивации. Код ошибки: ")))
                << e.text().toStdString();
        }
        EXPECT_TRUE(filesIn(folder.path()).isEmpty()) << at;
        // Another connection writes at once: no lock was left behind.
        std::unique_ptr<Database> other = tdb().connectAgain(m_home.path() + QStringLiteral("/other.log"));
        EXPECT_NO_THROW(other->ExecSql(QStringLiteral("update ats_cdr set disa_sec=disa_sec+0 where id_cdr<0")));
    }
}

TEST_F(CallArchiveJob, AFolderThatIsNoFolderIsRefusedFirst)
{
    for (const QString &folder : {QString(), QStringLiteral("  "), m_home.path() + QStringLiteral("/missing")}) {
        try {
            MakeArchive(account(), options(folder), tdb().db().log());
            ADD_FAILURE() << "no error for " << folder.toStdString();
        } catch (const AppError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("Укажите путь к каталогу для хранения архивов."));
        }
    }
}

} // namespace archive
