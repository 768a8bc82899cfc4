// Collector speed: the parser alone per make, the load of a text file of 100,000 lines
// into a real database, the live TCP feed from a simulated PBX, and the duplicate test
// at 1,000 and at 1,000,000 rows. Needs a server: PBX_TEST_DB_HOST/PORT/USER/PASSWORD
// (bench/collection/run-bench starts a private one).
#include "collection/core/collectorengine.h"
#include "pbxsim/pbxlines.h"
#include "pbxsim/simtemplate.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/dbsetup.h"
#include "shared/core/schema.h"
#include "shared/core/sqltext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Flushes each line so that results can be followed while later measurements are still running,
// also through a pipe.
void out(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// The seed and the start date are fixed, so a repeated run measures the same input; another seed
// gives another series of calls.
QStringList simulatedLines(const pbxsim::Make &make, int n, quint32 seed = 7)
{
    pbxsim::CallGenerator gen(make, seed, QDateTime(QDate(2026, 1, 5), QTime(0, 0)));
    QStringList lines;
    lines.reserve(n);
    for (int i = 0; i < n; ++i)
        lines << gen.next();
    return lines;
}

void benchParser(int n)
{
    out(QStringLiteral("== parser alone, %1 lines per make, one core").arg(n));
    // the cost of a line, fixed-column makes and delimited records (CSV) of the same run
    double fixedSeconds = 0, delimitedSeconds = 0;
    int fixedMakes = 0, delimitedMakes = 0;
    for (const pbxsim::Make &make : pbxsim::Makes() + pbxsim::DelimitedMakes()) {
        const QStringList lines = simulatedLines(make, n);
        collection::LineParser parser;
        parser.setTemplate(pbxsim::TemplateOf(make));
        collection::ParserSettings settings;
        settings.dateFormat = make.dateFormat;
        parser.setSettings(settings);
        const collection::MakeVariant variant = collection::TemplateVariant(pbxsim::TemplateOf(make));
        const QDate today = QDate::currentDate();
        int parsed = 0;
        QElapsedTimer clock;
        clock.start();
        for (const QString &line : lines)
            parsed += parser.parse(line, variant, today).outcome == collection::ParsedLine::Outcome::Parsed;
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        out(QStringLiteral("%1 %2 lines/s (%3 parsed)")
                .arg(make.key, -10)
                .arg(qint64(double(n) / seconds), 10)
                .arg(parsed));
        if (make.record.isEmpty())
            fixedSeconds += seconds, ++fixedMakes;
        else
            delimitedSeconds += seconds, ++delimitedMakes;
    }
    if (fixedMakes > 0 && delimitedMakes > 0) {
        const double fixedLine = fixedSeconds / fixedMakes / n * 1e9;
        const double delimitedLine = delimitedSeconds / delimitedMakes / n * 1e9;
        out(QStringLiteral("per line: fixed columns %1 ns, delimited %2 ns, ratio %3")
                .arg(fixedLine, 0, 'f', 0)
                .arg(delimitedLine, 0, 'f', 0)
                .arg(delimitedLine / fixedLine, 0, 'f', 2));
    }
}

// A fresh database on the server for one measurement.
struct BenchDatabase {
    // Creates the database or throws AppError when the server cannot be reached. The process id in
    // the name keeps parallel runs apart.
    explicit BenchDatabase(const QString &tag)
    {
        server.host = qEnvironmentVariable("PBX_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
        server.port = qEnvironmentVariable("PBX_TEST_DB_PORT", QStringLiteral("3306")).toInt();
        server.user = qEnvironmentVariable("PBX_TEST_DB_USER", QStringLiteral("root"));
        server.password = qEnvironmentVariable("PBX_TEST_DB_PASSWORD");
        // The administrative connection names no database, since the one to be used does not exist
        // yet.
        server.database.clear();
        name = QStringLiteral("bench_%1_%2").arg(tag).arg(QCoreApplication::applicationPid());
        Database admin;
        QString error;
        if (!admin.connect(server, &error))
            throw AppError(QStringLiteral("server unreachable: ") + error);
        // Removes what an interrupted run with the same process id may have left behind.
        dbsetup::DropDatabase(admin, name);
        dbsetup::CreateCallDatabase(admin, name, schema::BaseSchemaPath(), QStringLiteral("admin"));
        settings = server;
        settings.database = name;
    }
    // Opens a connection of its own, as the one from the constructor is long closed. If the server
    // is gone the database is simply left there.
    ~BenchDatabase()
    {
        Database admin;
        if (admin.connect(server))
            dbsetup::DropDatabase(admin, name);
    }
    // server is the connection without a database, for creating and dropping; settings is the same
    // one with the new database selected.
    ConnectionSettings server, settings;
    QString name;
};

// An engine connected to a BenchDatabase. Declare it after that object: it is then destroyed first
// and its connection is closed before the database is dropped.
struct Collector {
    Collector(const BenchDatabase &bdb, const pbxsim::Make &make) : engine(db, dir.path())
    {
        collection::CollectorSettings s;
        s.connection = bdb.settings;
        s.parser.dateFormat = make.dateFormat;
        engine.setSettings(s);
        db.connect(bdb.settings);
        engine.setCurrentTemplate(pbxsim::TemplateOf(make));
    }
    qint64 rows() { return db.SelectInt(QStringLiteral("select count(*) from ats_cdr")); }
    // The order of these members matters: the engine is constructed from db and the path of dir,
    // so both must exist before it and be destroyed after it.
    QTemporaryDir dir;
    Database db;
    collection::CollectorEngine engine;
};

void benchFileLoad(int n)
{
    const pbxsim::Make &make = *pbxsim::FindMake(QStringLiteral("panasonic"));
    out(QStringLiteral("== file load of %1 simulated lines (%2) into a real database").arg(n).arg(make.key));
    BenchDatabase bdb(QStringLiteral("load"));
    Collector c(bdb, make);
    // A tenth of the lines appear twice, as when a saved file overlaps what was stored live.
    QStringList lines = simulatedLines(make, n - n / 10);
    for (int i = 0; i < n / 10; ++i)
        lines.insert(i * 10 + 5, lines[i * 9]);
    const QString path = c.dir.path() + QStringLiteral("/calls.txt");
    {
        // The inner block closes the file, and so writes out its buffer, before the engine opens
        // it.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    }
    QElapsedTimer clock;
    clock.start();
    const collection::CollectorEngine::LoadResult r = c.engine.loadTextFile(path);
    const double seconds = double(clock.elapsed()) / 1000.0;
    // The rate is over all n lines, including the duplicates that add no row.
    out(QStringLiteral("loaded in %1 s (%2 lines/s): processed %3, added %4, duplicates %5, failed %6; rows %7")
            .arg(seconds, 0, 'f', 2)
            .arg(qint64(double(n) / seconds))
            .arg(r.processed)
            .arg(r.added)
            .arg(r.duplicates)
            .arg(r.failed)
            .arg(c.rows()));

    // The same lines one by one (as received live), for comparison.
    const int m = std::min(n, 10000);
    // A second, empty database: in the first one these lines are already stored and would all
    // count as duplicates.
    BenchDatabase bdb2(QStringLiteral("single"));
    Collector c2(bdb2, make);
    clock.restart();
    for (int i = 0; i < m; ++i)
        c2.engine.write_to_mysql(lines[i], make.atsName);
    const double s2 = double(clock.elapsed()) / 1000.0;
    out(QStringLiteral("line by line (database check, lookup, duplicate test, insert): %1 lines in %2 s (%3 lines/s)")
            .arg(m)
            .arg(s2, 0, 'f', 2)
            .arg(qint64(double(m) / s2)));
}

void benchTcpFeed(int n)
{
    const pbxsim::Make &make = *pbxsim::FindMake(QStringLiteral("panasonic"));
    out(QStringLiteral("== live TCP feed of %1 simulated lines (%2) into a real database").arg(n).arg(make.key));
    BenchDatabase bdb(QStringLiteral("tcp"));
    Collector c(bdb, make);
    QTcpServer pbx;
    // No port is given, so the system picks a free one; it is read back with serverPort() below.
    pbx.listen(QHostAddress::LocalHost);
    QByteArray feed;
    for (const QString &line : simulatedLines(make, n, 11))
        feed += line.toLatin1() + "\r\n";
    // Stays null until the engine connects. The socket belongs to the server object and is deleted
    // with it.
    QTcpSocket *client = nullptr;
    QObject::connect(&pbx, &QTcpServer::newConnection, [&] {
        client = pbx.nextPendingConnection();
        // Queues the whole feed at once; the event loop sends it on as fast as the collector takes
        // it.
        client->write(feed);
    });
    // Starts from the current settings, so the database connection and the date format set by
    // Collector are kept.
    collection::CollectorSettings s = c.engine.settings();
    s.tcp.typeConnection = 1;
    s.tcp.ipAddress = QStringLiteral("127.0.0.1");
    s.tcp.tcpPort = QString::number(pbx.serverPort());
    c.engine.setSettings(s);
    int processed = 0;
    QElapsedTimer clock;
    clock.start();
    c.engine.startLink();
    // The simulated PBX and the collector share this thread, so both advance only inside
    // processEvents(). The limit of ten minutes ends the run when lines are missing or no
    // connection comes about.
    while (processed < n && clock.elapsed() < 600000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        processed = c.engine.ProcessedCount;
        if (client)
            client->readAll(); // the replies
    }
    // Taken before stopLink(), so closing the link is not measured. After a timeout the rate below
    // still holds, as it uses the lines processed and not n.
    const double seconds = double(clock.elapsed()) / 1000.0;
    c.engine.stopLink();
    out(QStringLiteral("%1 lines in %2 s (%3 lines/s); added %4, rows %5")
            .arg(processed)
            .arg(seconds, 0, 'f', 2)
            .arg(qint64(double(processed) / seconds))
            .arg(c.engine.AddedCount)
            .arg(c.rows()));
}

void benchDuplicateTest()
{
    out(QStringLiteral("== duplicate test at 1,000 and at 1,000,000 rows in ats_cdr"));
    const pbxsim::Make &make = *pbxsim::FindMake(QStringLiteral("panasonic"));
    BenchDatabase bdb(QStringLiteral("dup"));
    Collector c(bdb, make);
    Database &db = c.db;
    // 1,000 rows, one second apart.
    db.ExecSql(QStringLiteral("create temporary table seq (n int primary key)"));
    db.ExecSql(QStringLiteral("insert into seq values (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)"));
    // The digits 1, 2, 3 give a call at second 123 with IntNumb 107 (101 + 6) and CallNumb 555123.
    const QString fill =
        QStringLiteral("insert into ats_cdr (ats_name,ats_DateTime,curr_DateTime,IntNumb,LineNumb,CallNumb,secFromATS) "
                       "select \"Panasonic\", \"2026-01-01\" + interval (%1 + a.n*100 + b.n*10 + c.n) second, now(), "
                       "101 + (a.n + b.n + c.n) %% 50, \"1\", "
                       "concat(\"555\", a.n, b.n, c.n), 60 from seq a, seq b, seq c");
    auto measure = [&](const QString &label) {
        const int queries = 2000;
        QElapsedTimer clock;
        clock.start();
        qint64 found = 0;
        for (int i = 0; i < queries; ++i) {
            collection::CallRecord r;
            r.date = QDate(2026, 1, 1);
            // 37 and 1000 have no common factor, so the times run through all 1,000 seconds before
            // repeating. Time and number mostly do not belong together: i = 1 asks for 555001 at
            // 00:00:37, while that call is stored at 00:00:01.
            r.time = QTime(0, 0).addSecs(i * 37 % 1000);
            r.IntNumb = 101 + i % 50;
            r.CallNumb = QStringLiteral("555") + QString::number(i % 1000).rightJustified(3, QLatin1Char('0'));
            // Building the statement and the round trip to the server are part of the measured
            // time.
            found += db.SelectInt(collection::CallStore::duplicateSql(r, 60, true));
        }
        const double us = double(clock.nsecsElapsed()) / 1000.0 / queries;
        out(QStringLiteral("%1: %2 µs per duplicate test (%3 found)").arg(label).arg(us, 0, 'f', 1).arg(found));
    };
    // QString::arg() does not turn a doubled percent sign into a single one, so that is done by
    // hand before the SQL is sent.
    db.ExecSql(fill.arg(0).replace(QStringLiteral("%%"), QStringLiteral("%")));
    // The first pass fills the server's caches; the figure to use is that of the second.
    measure(QStringLiteral("warm-up"));
    measure(QStringLiteral("%1 rows").arg(c.rows()));
    // Up to 1,000,000 rows: 999 more blocks of 1,000 later in time.
    QString bigFill = fill;
    bigFill.replace(QStringLiteral("%%"), QStringLiteral("%"));
    db.ExecSql(QStringLiteral("create temporary table blocks (k int primary key)"));
    // Block numbers run from 1 to 999, because block 0 is the 1,000 rows already there. Each block
    // repeats the same numbers 1,000 seconds later, so at full size a CallNumb occurs 1,000 times
    // and only the time tells its calls apart.
    db.ExecSql(QStringLiteral("insert into blocks select a.n*100 + b.n*10 + c.n + 1 from seq a, seq b, seq c where "
                              "a.n*100 + b.n*10 + c.n < 999"));
    db.ExecSql(
        QStringLiteral("insert into ats_cdr (ats_name,ats_DateTime,curr_DateTime,IntNumb,LineNumb,CallNumb,secFromATS) "
                       "select \"Panasonic\", \"2026-01-01\" + interval (k*1000 + a.n*100 + b.n*10 + c.n) second, "
                       "now(), 101 + (a.n + b.n + c.n) % 50, \"1\", "
                       "concat(\"555\", a.n, b.n, c.n), 60 from blocks, seq a, seq b, seq c"));
    measure(QStringLiteral("warm-up"));
    measure(QStringLiteral("%1 rows").arg(c.rows()));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Without arguments each part runs; otherwise those named exactly. The first entry of args is
    // the program itself, hence the size of 1.
    auto want = [&](const char *part) { return args.size() == 1 || args.contains(QString::fromLatin1(part)); };
    try {
        if (want("parser"))
            benchParser(200000);
        if (want("load"))
            benchFileLoad(100000);
        if (want("tcp"))
            benchTcpFeed(20000);
        if (want("dup"))
            benchDuplicateTest();
    } catch (const std::exception &e) {
        // Unwinding has already destroyed the BenchDatabase objects by now, so their databases are
        // dropped after a failure too.
        out(QStringLiteral("failed: ") + ErrorText(e));
        return 1;
    }
    return 0;
}
