// The archive and the import on a Galera cluster of three nodes: an archive taken through
// one node while calls are written through the other two restores to its manifest, and
// two imports started at the same moment through two nodes copy every raw call once.
//
// scripts/test starts the cluster (scripts/cluster) and hands it over in PBX_CLUSTER_HOSTS;
// without it the suites are skipped with the reason in PBX_CLUSTER_SKIP.
#include "administration/archive/core/callarchive.h"
#include "shared/core/apperror.h"
#include "shared/core/dbsetup.h"
#include "shared/core/inifile.h"
#include "shared/core/schema.h"
#include "shared/core/sqltext.h"
#include "support/programrun.h"
#include "support/zipentry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// An unset variable gives an empty string here, the same as one set to nothing, so callers test
// both cases with isEmpty().
QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

} // namespace

namespace archive {

// gtest calls this when a comparison of TableFacts fails, so a mismatch between two table lists
// shows names, row counts and checksums.
void PrintTo(const TableFacts &t, std::ostream *os)
{
    *os << t.name.toStdString() << ' ' << t.rows << ' ' << t.checksum.toStdString();
}

class ClusterJobs : public ::testing::Test {
protected:
    // gtest runs TearDown even after a skip or a failed assertion here, so any early exit must
    // leave m_db in a state TearDown can handle.
    void SetUp() override
    {
        const QString hosts = env("PBX_CLUSTER_HOSTS");
        if (hosts.isEmpty())
            GTEST_SKIP() << (env("PBX_CLUSTER_SKIP").isEmpty()
                                 ? std::string("no cluster: scripts/test starts one (PBX_CLUSTER_HOSTS)")
                                 : env("PBX_CLUSTER_SKIP").toStdString());
        m_nodes = hosts.split(QLatin1Char(','));
        // The tests address nodes 0, 1 and 2 by fixed index, so any other number of hosts stops
        // the test here.
        ASSERT_EQ(m_nodes.size(), 3) << hosts.toStdString();
        ASSERT_TRUE(m_work.isValid());
        // The process id keeps two runs on one cluster apart. The scratch database of the archive
        // test is this name with "_r" added.
        m_name = QStringLiteral("t_cljobs_%1").arg(QCoreApplication::applicationPid());
        QString error;
        ConnectionSettings server = node(0);
        // node() fills in the test's database, which does not exist yet, so the first connection
        // is made to the server alone and UseDatabase selects the database once it is created.
        server.database.clear();
        ASSERT_TRUE(m_db.connect(server, &error)) << error.toStdString();
        dbsetup::DropDatabase(m_db, m_name);
        dbsetup::CreateCallDatabase(m_db, m_name, schema::BaseSchemaPath(), QStringLiteral("admin"));
        m_db.UseDatabase(m_name);
        // A node applies the others' writes a moment after they commit: each read here waits for them.
        m_db.ExecSql(QStringLiteral("set session wsrep_sync_wait=1"));
    }
    void TearDown() override
    {
        // After a skip or a failed connection there is no open connection and nothing to drop.
        if (m_db.isConnected()) {
            dbsetup::DropDatabase(m_db, m_name);
            // Only the archive test creates this one, yet it is dropped after either test, so
            // DropDatabase must accept a database that is absent, as the first drop in SetUp also
            // needs.
            dbsetup::DropDatabase(m_db, m_name + QStringLiteral("_r"));
        }
    }

    // Node i (0-based) as the programs connect to it, with the test's database.
    ConnectionSettings node(int i) const
    {
        // Each entry of PBX_CLUSTER_HOSTS is host:port; "db2:3307" gives host "db2" and port 3307.
        ConnectionSettings s;
        s.host = m_nodes[i].section(QLatin1Char(':'), 0, 0);
        s.port = m_nodes[i].section(QLatin1Char(':'), 1, 1).toInt();
        s.user = QStringLiteral("root");
        s.database = m_name;
        s.connectTimeoutSec = 5;
        return s;
    }

    // An options file of the mariadb client for node i.
    QString clientOptions(int i) const
    {
        const QString path = m_work.filePath(QStringLiteral("node%1.cnf").arg(i + 1));
        QFile f(path);
        // A fatal ASSERT_* can stand only in a function returning void, so the helpers that return
        // a value use EXPECT_* and carry on after a failure.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(DumpOptionsText(node(i)));
        return path;
    }

    // The mariadb client loading `script` into `database` through node i.
    std::unique_ptr<QProcess> client(int i, const QString &script, const QString &database) const
    {
        auto p = std::make_unique<QProcess>();
        p->setStandardInputFile(script);
        // The client accepts --defaults-file only as its first option. The script is its standard
        // input, so it runs on its own while the test does other work; the caller owns the process
        // and must wait for it or kill it.
        p->start(QStringLiteral("mariadb"), {QStringLiteral("--defaults-file=") + clientOptions(i), database});
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }

    QStringList m_nodes;
    QTemporaryDir m_work;
    QString m_name;
    Database m_db;
};

TEST_F(ClusterJobs, AnArchiveThroughOneNodeWhileTwoOthersTakeCallsRestoresToItsManifest)
{
    // The sequence table makes 3000 calls in one statement: seq 61 gives IntNumb 101 (100 + 61 %
    // 60), SpeakTimeSec 61 and secFromATS 61.
    m_db.ExecSql(QStringLiteral("insert into ats_cdr (ats_name, ats_DateTime, curr_DateTime, IntNumb, LineNumb, "
                                "CallNumb, SpeakTimeSec, secFromATS) select 'PBX', now(), now(), 100 + seq % 60, '01', "
                                "'5551234', seq % 600, seq from seq_1_to_3000"));
    // Writers through nodes 2 and 3 insert calls one at a time all through the archive.
    std::vector<std::unique_ptr<QProcess>> writers;
    // w serves both as the 0-based node index and as the mark of the writer's rows: writer 1 uses
    // secFromATS from 1000000, writer 2 from 2000000, clear of the first 3000 calls and of each
    // other.
    for (int w = 1; w <= 2; ++w) {
        const QString script = m_work.filePath(QStringLiteral("writer%1.sql").arg(w));
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (int i = 0; i < 100000; ++i)
            f.write(QStringLiteral("insert into ats_cdr (ats_name, ats_DateTime, curr_DateTime, IntNumb, LineNumb, "
                                   "CallNumb, SpeakTimeSec, secFromATS) values (\"PBX%1\", now(), now(), %2, \"01\", "
                                   "\"5551234\", %3, %4);\n")
                        .arg(w)
                        .arg(100 + i % 60)
                        .arg(i % 600)
                        .arg(w * 1000000 + i)
                        .toUtf8());
        // Closing flushes the script to disk before the client starts to read it.
        f.close();
        writers.push_back(client(w, script, m_name));
    }
    const QString count = QStringLiteral("select count(*) from ats_cdr");
    // Waits up to 6 seconds (300 times 20 ms) until the writers have added 400 calls to the first
    // 3000, so the archive starts in the middle of the writing.
    for (int i = 0; i < 300 && m_db.SelectInt(count) < 3400; ++i)
        QThread::msleep(20);

    ArchiveOptions options;
    options.folder = m_work.path();
    const ArchiveResult r = MakeArchive(node(0), options, m_db.log());
    // Counted once the archive is done, this is the upper bound for the rows it may hold.
    const qint64 after = m_db.SelectInt(count);
    QThread::msleep(300);
    // Running processes alone could be stalled, so the count must also have grown during the 300
    // ms pause. This is settled before the writers are killed.
    const bool stillWriting =
        std::all_of(writers.begin(), writers.end(), [](const auto &p) { return p->state() == QProcess::Running; }) &&
        m_db.SelectInt(count) > after;
    for (auto &w : writers) {
        w->kill();
        w->waitForFinished();
    }
    EXPECT_TRUE(stillWriting) << "the writers ended before the archive did: the test proves nothing";
    const auto cdr = std::find_if(r.tables.begin(), r.tables.end(),
                                  [](const TableFacts &t) { return t.name == QLatin1String("ats_cdr"); });
    ASSERT_NE(cdr, r.tables.end());
    // More than 3200 rows means that calls from the writers, not just the first 3000, are in the
    // archive; fewer than `after` means that calls went on being stored after its snapshot.
    EXPECT_GT(cdr->rows, 3200);
    EXPECT_LT(cdr->rows, after);
    EXPECT_EQ(ParseManifest(QString::fromUtf8(ZipEntry(r.path, "manifest.txt"))), r.tables);

    // The copy loaded into a scratch database (as the archive server's restore does) holds
    // the manifest's rows: every table's count and checksum.
    const QString scratch = m_name + QStringLiteral("_r");
    m_db.ExecSql(QStringLiteral("create database ") + SqlIdentifier(scratch));
    const QString dump = m_work.filePath(QStringLiteral("restore.sql"));
    {
        // The inner block closes the file, and so writes it out in full, before the client loads
        // it. The dump's entry in the zip is named after the source database.
        QFile f(dump);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ZipEntry(r.path, (m_name + QStringLiteral(".sql")).toUtf8().constData()));
    }
    std::unique_ptr<QProcess> load = client(0, dump, scratch);
    ASSERT_TRUE(load->waitForFinished(300000));
    ASSERT_EQ(load->exitCode(), 0) << load->readAllStandardError().toStdString();
    // The facts are read over a second connection whose current database is the scratch one,
    // through the node that loaded it, while m_db stays on the source.
    Database restored(m_db.log());
    ConnectionSettings s = node(0);
    s.database = scratch;
    QString error;
    ASSERT_TRUE(restored.connect(s, &error)) << error.toStdString();
    QList<TableFacts> facts;
    for (const QString &t : BaseTables(restored))
        facts << ReadTableFacts(restored, t);
    // The lists are compared in order, so BaseTables must give the restored tables in the same
    // order as the archive listed them.
    EXPECT_EQ(facts, r.tables);
}

TEST_F(ClusterJobs, TwoImportsStartedAtOnceThroughTwoNodesCopyEveryCallOnce)
{
    // A program folder for Talvora on node i.
    auto home = [&](int i) {
        const QString dir = m_work.filePath(QStringLiteral("talvora%1").arg(i + 1));
        QDir().mkpath(dir + QStringLiteral("/Setting"));
        IniFile admin(dir + QStringLiteral("/Setting/admin.ini"), true);
        node(i).toIni(admin);
        return dir;
    };
    // Each folder's settings name a different node, which is what sends the two programs through
    // separate nodes. Both folders serve all the rounds.
    const QString homes[2] = {home(0), home(1)};
    qint64 raw = 0;
    // Later rounds find the earlier calls already copied, so reporting 20000 new records there
    // also shows that old calls are not taken again.
    for (int round = 0; round < 3; ++round) {
        // The offset keeps secFromATS apart between rounds: round 2 uses 200001 to 220000.
        m_db.ExecSql(QStringLiteral("insert into ats_cdr (ats_name, ats_DateTime, curr_DateTime, IntNumb, LineNumb, "
                                    "CallNumb, SpeakTimeSec, secFromATS) select 'PBX', now(), now(), 100 + seq % 60, "
                                    "'01', '5551234', seq % 600, %1 + seq from seq_1_to_20000")
                         .arg(round * 100000));
        raw += 20000;
        QProcess imports[2];
        // Both programs are started before either is waited for; waiting inside this loop would
        // run them one after the other.
        for (int i = 0; i < 2; ++i)
            imports[i].start(QStringLiteral(TALVORA_NOX_BIN),
                             {QStringLiteral("--home"), homes[i], QStringLiteral("import")});
        int copied = 0, refused = 0;
        for (QProcess &p : imports) {
            ASSERT_TRUE(p.waitForFinished(300000));
            const QString out = QString::fromUtf8(p.readAllStandardOutput());
            const QString err = QString::fromUtf8(p.readAllStandardError());
            // A program must either copy the whole batch or be refused because another one is
            // importing. A partial copy or a different error fails the round with its output.
            if (p.exitCode() == 0 && out.contains(QStringLiteral("new records: 20000")))
                ++copied;
            else if (p.exitCode() != 0 &&
                     err.contains(
                         QStringLiteral("Импорт новых звонков невозможен: его сейчас выполняет другая программа")))
                ++refused;
            else
                ADD_FAILURE() << "round " << round << ": " << p.exitCode() << "\n"
                              << out.toStdString() << err.toStdString();
        }
        EXPECT_EQ(copied, 1) << round;
        EXPECT_EQ(refused, 1) << round;
        EXPECT_EQ(m_db.SelectInt(QStringLiteral("select count(*) from ats_phone")), raw);
        // Equal totals could hide one call copied twice and another missed, so this looks for any
        // raw call without exactly one copy.
        EXPECT_EQ(m_db.SelectInt(QStringLiteral("select count(*) from ats_cdr c where (select count(*) from ats_phone "
                                                "p where p.id_ats_cdr=c.id_cdr)<>1")),
                  0);
        // An empty holder shows that the lease was given up, so the next round's import can take
        // it.
        EXPECT_EQ(m_db.SelectText(QStringLiteral("select holder from ats_import_lease")), QString());
    }
}

} // namespace archive
