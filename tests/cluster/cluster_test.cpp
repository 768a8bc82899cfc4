// Three collectors, each fed by a simulated PBX of its own make, write through the three
// nodes of a Galera cluster while the import and the rating run on a fourth connection;
// one node is killed in the middle and started again. Every line sent must be stored
// once, imported once and priced as on a single server.
//
// scripts/test starts the cluster (scripts/cluster) and hands it over in PBX_CLUSTER_HOSTS
// ("host:port,host:port,host:port"), PBX_CLUSTER_SCRIPT and PBX_CLUSTER_DIR; without them
// the suite is skipped with the reason in PBX_CLUSTER_SKIP.
#include "collection/core/collectorsettings.h"
#include "pbxsim/pbxlines.h"
#include "shared/core/apperror.h"
#include "shared/core/cp1251.h"
#include "shared/core/dbsetup.h"
#include "shared/core/inifile.h"
#include "shared/core/schema.h"
#include "shared/core/sqltext.h"
#include "support/programrun.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

const int kLinesPerPbx = 400;
const double kLinesPerSecond = 20;

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// A database with the base schema, the demo directory (employees on 101 to 160, lines,
// dialling codes with prices) and the templates of the makes, on the server of `server`.
void makeCallDatabase(Database &db, const ConnectionSettings &server, const QString &name,
                      const QList<const pbxsim::Make *> &makes)
{
    QString error;
    if (!db.connect(server, &error))
        throw AppError(QStringLiteral("server unreachable: ") + error);
    dbsetup::DropDatabase(db, name);
    dbsetup::CreateCallDatabase(db, name, schema::BaseSchemaPath(), QStringLiteral("admin"));
    db.UseDatabase(name);
    schema::RunSqlScript(db, QStringLiteral(PBX_SOURCE_DIR "/tools/demo/demo-data.sql"));
    for (const pbxsim::Make *m : makes)
        for (const QString &sql : pbxsim::TemplateSql(*m))
            db.ExecSql(sql);
}

// A program folder whose admin.ini connects to `hosts` (a host list) as root.
QString programFolder(const QTemporaryDir &parent, const QString &name, const ConnectionSettings &server,
                      const QString &hosts, const QString &database)
{
    const QString home = parent.filePath(name);
    QDir().mkpath(home + QStringLiteral("/Setting"));
    IniFile admin(home + QStringLiteral("/Setting/admin.ini"), true);
    ConnectionSettings s = server;
    s.host = hosts;
    s.database = database;
    s.toIni(admin);
    return home;
}

} // namespace

class ClusterFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hosts = env("PBX_CLUSTER_HOSTS");
        if (m_hosts.isEmpty())
            GTEST_SKIP() << (env("PBX_CLUSTER_SKIP").isEmpty()
                                 ? std::string("no cluster: scripts/test starts one (PBX_CLUSTER_HOSTS)")
                                 : env("PBX_CLUSTER_SKIP").toStdString());
        m_nodes = m_hosts.split(QLatin1Char(','));
        ASSERT_EQ(m_nodes.size(), 3) << m_hosts.toStdString();
    }

    // The cluster script on the test's cluster: kill N, start-node N, status.
    ProgramRun cluster(const QStringList &args)
    {
        return RunProgram(QStringLiteral("bash"), QStringList{env("PBX_CLUSTER_SCRIPT")} + args +
                                                      QStringList{QStringLiteral("--dir"), env("PBX_CLUSTER_DIR")});
    }

    // The node list starting at node `first` (0-based): each program prefers its own node.
    QString hostsFrom(int first) const
    {
        QStringList order;
        for (int i = 0; i < m_nodes.size(); ++i)
            order << m_nodes[(first + i) % m_nodes.size()];
        return order.join(QLatin1Char(','));
    }

    ConnectionSettings node(int i) const
    {
        ConnectionSettings s;
        s.host = m_nodes[i];
        s.port = 3306;
        s.user = QStringLiteral("root");
        s.database.clear();
        s.connectTimeoutSec = 5;
        return s;
    }

    QString m_hosts;
    QStringList m_nodes;
};

TEST_F(ClusterFaults, EveryLineOnceThroughANodeFailure)
{
    const QList<const pbxsim::Make *> makes = {pbxsim::FindMake(QStringLiteral("panasonic")),
                                               pbxsim::FindMake(QStringLiteral("samsung")),
                                               pbxsim::FindMake(QStringLiteral("ldk"))};
    const QString name = QStringLiteral("t_cluster_%1").arg(QCoreApplication::applicationPid());
    Database db;
    makeCallDatabase(db, node(0), name, makes);
    // A node applies the others' writes a moment after they commit: each read here waits for them.
    db.ExecSql(QStringLiteral("set session wsrep_sync_wait=1"));
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());

    // Three PBXs, each with its collector; collector i writes to node i first.
    std::vector<std::unique_ptr<QProcess>> pbxs, collectors;
    for (int i = 0; i < makes.size(); ++i) {
        auto pbx = std::make_unique<QProcess>();
        pbx->start(QStringLiteral(PBXSIM_BIN),
                   {QStringLiteral("--make"), makes[i]->key, QStringLiteral("--count"), QString::number(kLinesPerPbx),
                    QStringLiteral("--rate"), QString::number(kLinesPerSecond), QStringLiteral("--seed"),
                    QString::number(11 + i), QStringLiteral("--listen"), QStringLiteral("0")});
        ASSERT_TRUE(pbx->waitForStarted());
        QString said;
        for (int t = 0; t < 100 && !said.contains(QLatin1Char('\n')); ++t) {
            pbx->waitForReadyRead(100);
            said += QString::fromUtf8(pbx->readAllStandardError());
        }
        const QRegularExpressionMatch port = QRegularExpression(QStringLiteral("port (\\d+)")).match(said);
        ASSERT_TRUE(port.hasMatch()) << said.toStdString();

        const QString home = programFolder(work, QStringLiteral("brenvik%1").arg(i + 1), node(i), hostsFrom(i), name);
        {
            IniFile admin(home + QStringLiteral("/Setting/admin.ini"), true);
            collection::CollectorSettings s = collection::CollectorSettings::read(admin);
            s.connectDelay = QStringLiteral("0");
            s.parser.dateFormat = makes[i]->dateFormat;
            s.parser.allowIncoming = true;
            s.parser.minLength = 0;
            s.tcp.typeConnection = 1;
            s.tcp.ipAddress = QStringLiteral("127.0.0.1");
            s.tcp.tcpPort = port.captured(1);
            ASSERT_TRUE(s.write(admin));
            ASSERT_TRUE(admin.writeString(QStringLiteral("Calls"), QStringLiteral("template"), makes[i]->atsName));
            ASSERT_TRUE(
                admin.writeString(QStringLiteral("CONNECT"), QStringLiteral("connectDelay"), QStringLiteral("0")));
        }
        auto collector = std::make_unique<QProcess>();
        collector->start(QStringLiteral(BRENVIK_NOX_BIN), {QStringLiteral("--home"), home});
        ASSERT_TRUE(collector->waitForStarted());
        pbxs.push_back(std::move(pbx));
        collectors.push_back(std::move(collector));
    }

    // The import and the rating, again and again on a fourth connection (node 3 first),
    // while the lines arrive; the node under it may go away meanwhile.
    const QString admin = programFolder(work, QStringLiteral("talvora"), node(2), hostsFrom(2), name);
    const QDate today = QDate::currentDate();
    const QStringList rate = {QStringLiteral("--home"),
                              admin,
                              QStringLiteral("rate"),
                              QStringLiteral("--from"),
                              today.addDays(-1).toString(Qt::ISODate),
                              QStringLiteral("--to"),
                              today.addDays(60).toString(Qt::ISODate)};
    const QStringList import = {QStringLiteral("--home"), admin, QStringLiteral("import")};
    QElapsedTimer clock;
    clock.start();
    const qint64 sendingMs = qint64(kLinesPerPbx * 1000 / kLinesPerSecond);
    bool killed = false, restarted = false;
    int jobs = 0;
    while (clock.elapsed() < sendingMs + 5000) {
        // Node 3, under the third collector and the import, goes away at a third of the
        // run and comes back at two thirds.
        if (!killed && clock.elapsed() > sendingMs / 3) {
            const ProgramRun k = cluster({QStringLiteral("kill"), QStringLiteral("3")});
            ASSERT_EQ(k.status, 0) << k.err.toStdString();
            killed = true;
        }
        if (killed && !restarted && clock.elapsed() > sendingMs * 2 / 3) {
            const ProgramRun s = cluster({QStringLiteral("start-node"), QStringLiteral("3")});
            ASSERT_EQ(s.status, 0) << s.out.toStdString() << s.err.toStdString();
            restarted = true;
        }
        RunProgram(QStringLiteral(TALVORA_NOX_BIN), import);
        RunProgram(QStringLiteral(TALVORA_NOX_BIN), rate);
        ++jobs;
        QThread::msleep(300);
    }
    ASSERT_TRUE(restarted);
    EXPECT_GT(jobs, 3);

    // Every PBX has sent its lines; the collectors store what they kept in their spool.
    for (auto &pbx : pbxs) {
        EXPECT_TRUE(pbx->waitForFinished(60000));
        EXPECT_EQ(pbx->exitCode(), 0);
    }
    const QString cdrCount = QStringLiteral("select count(*) from ats_cdr");
    for (int t = 0; t < 60 && db.SelectInt(cdrCount) < 3 * kLinesPerPbx; ++t)
        QThread::msleep(500);
    for (auto &c : collectors) {
        c->terminate();
        EXPECT_TRUE(c->waitForFinished(30000));
    }
    // The third collector went on through another node while its own was away.
    {
        QFile log(work.filePath(QStringLiteral("brenvik3/smdr.log")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromLocal8Bit(log.readAll());
        EXPECT_TRUE(text.contains(m_nodes[0]) || text.contains(m_nodes[1])) << text.toStdString();
    }
    const ProgramRun status = cluster({QStringLiteral("status")});
    EXPECT_EQ(status.status, 0) << status.out.toStdString();

    // A last import and rating once everything has arrived.
    const ProgramRun imported = RunProgram(QStringLiteral(TALVORA_NOX_BIN), import);
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    const ProgramRun rated = RunProgram(QStringLiteral(TALVORA_NOX_BIN), rate);
    ASSERT_EQ(rated.status, 0) << rated.err.toStdString();

    // Every line once: the unique key keeps a row per call, so the counts tell it.
    QStringList perMake = RowTexts(db, QStringLiteral("select ats_name, count(*) from ats_cdr group by ats_name"));
    QStringList expected;
    for (const pbxsim::Make *m : makes)
        expected << m->atsName + QStringLiteral("|%1").arg(kLinesPerPbx);
    perMake.sort();
    expected.sort();
    EXPECT_EQ(perMake, expected);
    if (perMake != expected) {
        // What the collectors said of the lines they did not store, for the reader of a failure.
        for (int i = 1; i <= 3; ++i)
            for (const char *file : {"smdr.log", "error.log"}) {
                QFile log(work.filePath(QStringLiteral("brenvik%1/").arg(i) + QLatin1String(file)));
                if (!log.open(QIODevice::ReadOnly))
                    continue;
                for (const QString &line : cp1251::decode(log.readAll()).split(QLatin1Char('\n')))
                    if (line.contains(QStringLiteral("Ошибка")) || line.contains(QStringLiteral("Строка не")) ||
                        line.contains(QStringLiteral("очередь")))
                        ADD_FAILURE() << "brenvik" << i << "/" << file << ": " << line.toStdString();
            }
    }
    // Each raw call imported once.
    EXPECT_EQ(db.SelectInt(QStringLiteral("select count(*) from ats_cdr c where (select count(*) from ats_phone p "
                                          "where p.id_ats_cdr=c.id_cdr)<>1")),
              0);
    EXPECT_EQ(db.SelectInt(QStringLiteral("select count(*) from ats_phone")), 3 * kLinesPerPbx);
    // Every node holds the same rows.
    const QString fingerprint =
        QStringLiteral("select count(*), sum(crc32(concat_ws('|', id_phone, id_ats_cdr, ats_DateTime, IntNumb, "
                       "CallNumb, owner_ext, round(ring_money, 4), Direction))) from ");
    const QString first = RowTexts(db, fingerprint + name + QStringLiteral(".ats_phone")).value(0);
    for (int i = 1; i < 3; ++i) {
        Database other;
        QString error;
        ASSERT_TRUE(other.connect(node(i), &error)) << error.toStdString();
        other.ExecSql(QStringLiteral("set session wsrep_sync_wait=1"));
        EXPECT_EQ(RowTexts(other, fingerprint + name + QStringLiteral(".ats_phone")).value(0), first) << i;
    }

    // The same calls imported and rated on a single server give the same prices.
    const ConnectionSettings single = TestDatabase::serverSettings();
    Database one;
    const QString singleName = name + QStringLiteral("_single");
    makeCallDatabase(one, single, singleName, makes);
    {
        const QString columns = QStringLiteral("id_cdr, ats_name, ats_DateTime, curr_DateTime, IntNumb, LineNumb, "
                                               "tarPlan, CallNumb, IncomingMark, secFromATS, SpeakTimeSec, "
                                               "SpeakTimeMin, accountCode, ats_money, trimSec, disa_sec, idTemplate");
        QSqlQuery q = db.newQuery();
        db.OpenSql(q,
                   QStringLiteral("select id_cdr, ats_name, cast(ats_DateTime as char), cast(curr_DateTime as char), "
                                  "IntNumb, LineNumb, tarPlan, CallNumb, IncomingMark, secFromATS, SpeakTimeSec, "
                                  "cast(SpeakTimeMin as char), accountCode, ats_money, trimSec, disa_sec, idTemplate "
                                  "from ats_cdr order by id_cdr"),
                   true);
        QStringList values;
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < q.record().count(); ++c)
                row << SqlQuote(q.value(c).toString());
            values << QLatin1Char('(') + row.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        one.ExecSql(QStringLiteral("insert into ats_cdr (") + columns + QStringLiteral(") values ") +
                    values.join(QLatin1Char(',')));
    }
    const QString singleHome = programFolder(work, QStringLiteral("single"), single, single.host, singleName);
    QStringList singleImport = import, singleRate = rate;
    singleImport[1] = singleHome;
    singleRate[1] = singleHome;
    ASSERT_EQ(RunProgram(QStringLiteral(TALVORA_NOX_BIN), singleImport).status, 0);
    ASSERT_EQ(RunProgram(QStringLiteral(TALVORA_NOX_BIN), singleRate).status, 0);
    const QString prices = QStringLiteral(
        // (ids differ: a cluster's nodes hand out every third one; the owner is compared by name)
        "select c.ats_name, c.ats_DateTime, c.IntNumb, c.CallNumb, c.secFromATS, "
        "(select e.name from ats_people e where e.id_people=p.owner_ext), p.Direction, "
        "round(p.ring_money, 4), round(p.moneyTarif, 4) from ats_phone p join ats_cdr c on c.id_cdr=p.id_ats_cdr "
        "order by 1, 2, 3, 4, 5");
    const QStringList onCluster = RowTexts(db, prices);
    const QStringList onOne = RowTexts(one, prices);
    EXPECT_EQ(onCluster.size(), 3 * kLinesPerPbx);
    for (qsizetype i = 0; i < qMin(onCluster.size(), onOne.size()); ++i)
        if (onCluster[i] != onOne[i]) {
            ADD_FAILURE() << "call " << i << " rated on the cluster: " << onCluster[i].toStdString()
                          << "\non a single server: " << onOne[i].toStdString();
            break;
        }
    EXPECT_EQ(onCluster.size(), onOne.size());
    const QString sums =
        QStringLiteral("select ats_name, count(*), round(sum(ring_money), 2) from ats_phone group by 1 "
                       "order by 1");
    EXPECT_EQ(RowTexts(db, sums), RowTexts(one, sums));
    EXPECT_GT(db.SelectInt(QStringLiteral("select count(*) from ats_phone where ring_money>0")), 0);

    dbsetup::DropDatabase(one, singleName);
    dbsetup::DropDatabase(db, name);
}
