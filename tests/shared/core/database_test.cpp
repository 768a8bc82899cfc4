// The data-access routines against a real server.
#include "shared/core/apperror.h"
#include "shared/core/sqltext.h"
#include "support/testdb.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>

class DataAccess : public DatabaseSuite {};

TEST_F(DataAccess, SingleValues)
{
    EXPECT_EQ(db().SelectInt(QStringLiteral("select id from zone where id=12345")), -1);
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from zone")), 0);
    EXPECT_EQ(db().SelectText(QStringLiteral("select name from zone")), QString());
    EXPECT_EQ(db().SelectText(QStringLiteral("select name from room")), QStringLiteral("Приёмная"));
    EXPECT_FALSE(db().SelectDateTime(QStringLiteral("select dateCreate from ats_org where id=-1")).isValid());
    EXPECT_EQ(db().SelectDateTime(QStringLiteral("select cast(\"2009-12-31 23:59:00\" as datetime)")),
              QDateTime(QDate(2009, 12, 31), QTime(23, 59)));

    EXPECT_EQ(db().SelectColumnList(QStringLiteral("select \" 12 \" as v"), QStringLiteral("v")), QStringLiteral("12"));
    EXPECT_EQ(db().SelectColumnList(QStringLiteral("select 101 as v union select 102"), QStringLiteral("v")),
              QStringLiteral("101,102"));
    EXPECT_EQ(db().SelectColumnList(QStringLiteral("select id from zone"), QStringLiteral("id")), QString());

    db().ExecSql(QStringLiteral("insert into zone (name) values (\"z1\")"));
    const qint64 id = db().LastInsertId();
    EXPECT_GT(id, 0);
    EXPECT_EQ(db().SelectInt(QStringLiteral("select id from zone where name=\"z1\"")), id);
    EXPECT_TRUE(tdb().logLines().isEmpty());
}

TEST_F(DataAccess, FailedStatementLeavesTwoLogLinesAndRaises129)
{
    const QString bad = QStringLiteral("selec nonsense from nowhere");
    try {
        db().ExecSql(bad);
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ошибка № 129 "))) << e.what();
        EXPECT_TRUE(e.text().contains(QStringLiteral("SQL syntax"))) << e.what();
        EXPECT_EQ(e.serverCode(), QStringLiteral("1064"));
    }
    const QStringList lines = tdb().logLines();
    ASSERT_EQ(lines.size(), 2);
    const QString dt = QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d");
    EXPECT_TRUE(lines[0].contains(QRegularExpression(dt + QStringLiteral(", Ошибка № 4, ") +
                                                     QRegularExpression::escape(bad) + QStringLiteral(", You have"))))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QRegularExpression(
        dt + QStringLiteral(", Ошибка № 2, ") + QRegularExpression::escape(bad) + QStringLiteral(", Ошибка № 129 "))))
        << lines[1].toStdString();
}

TEST_F(DataAccess, SingleValueFailuresLogTheirNumbers)
{
    const struct {
        const char *number;
        std::function<void()> call;
    } cases[] = {
        {"Ошибка № 5, ", [] { db().SelectInt(QStringLiteral("select x from nosuchtable")); }},
        {"Ошибка № 3, ", [] { db().SelectText(QStringLiteral("select x from nosuchtable")); }},
        {"Ошибка № 3, ", [] { db().SelectDateTime(QStringLiteral("select x from nosuchtable")); }},
    };
    for (const auto &c : cases) {
        tdb().clearLog();
        EXPECT_THROW(c.call(), AppError);
        const QStringList lines = tdb().logLines();
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[0].contains(QStringLiteral(", Ошибка № 4, select x from nosuchtable, ")));
        EXPECT_TRUE(lines[1].contains(QStringLiteral(", ") + QString::fromUtf8(c.number) +
                                      QStringLiteral("select x from nosuchtable, Ошибка № 129 ")));
    }
    // the next call works on a clean query
    EXPECT_EQ(db().SelectInt(QStringLiteral("select 7")), 7);
}

TEST_F(DataAccess, SchemaTests)
{
    EXPECT_TRUE(db().TableExists(QStringLiteral("room")));
    EXPECT_TRUE(db().TableExists(QStringLiteral("ROOM")));
    EXPECT_TRUE(db().TableExists(QStringLiteral("ro_m"))); // matched by LIKE
    EXPECT_FALSE(db().TableExists(QStringLiteral("rooms")));
    EXPECT_TRUE(db().ColumnExists(QStringLiteral("ats_phone"), QStringLiteral("id_room")));
    EXPECT_TRUE(db().ColumnExists(QStringLiteral("ATS_PHONE"), QStringLiteral("ID_ROOM")));
    EXPECT_FALSE(db().ColumnExists(QStringLiteral("ats_phone"), QStringLiteral("no_column")));
    EXPECT_THROW(db().ColumnExists(QStringLiteral("no_table"), QStringLiteral("x")), AppError);
    EXPECT_TRUE(db().IndexExists(QStringLiteral("ats_phone"), QStringLiteral("ID_ROOM")));
    EXPECT_FALSE(db().IndexExists(QStringLiteral("ats_phone"), QStringLiteral("CallNumb")));

    db().EnsureIndex(QStringLiteral("ats_phone"), QStringLiteral("CallNumb"));
    EXPECT_TRUE(db().IndexExists(QStringLiteral("ats_phone"), QStringLiteral("callnumb")));
    db().EnsureIndex(QStringLiteral("ats_phone"), QStringLiteral("CallNumb")); // no second index
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from information_schema.statistics where table_schema=") +
                             SqlQuote(tdb().name()) + QStringLiteral(" and index_name like \"CallNumb%\"")),
              1);
    db().ExecSql(QStringLiteral("alter table ats_phone drop index CallNumb"));
}

TEST_F(DataAccess, TableNamesAreCaseInsensitive)
{
    db().ExecSql(QStringLiteral("insert into phoneMask (tarPlan, mask, pDirection) values (1, \"375\", \"Беларусь\")"));
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from phonemask where mask=\"375\"")), 1);
    EXPECT_EQ(db().SelectText(QStringLiteral("select pDirection from PHONEMASK where MASK=\"375\"")),
              QStringLiteral("Беларусь"));
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_tarPlan")), 1);
    db().ExecSql(QStringLiteral("delete from phonemask"));
}

TEST_F(DataAccess, TemporaryTables)
{
    db().CreateTempTable(QStringLiteral("tmpMask"), QStringLiteral("select * from phonemask"));
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from tmpMask")), 0);
    db().CreateTempTable(QStringLiteral("tmpMask"), QStringLiteral("select 1 as a")); // replaces the leftover
    EXPECT_EQ(db().SelectInt(QStringLiteral("select a from tmpmask")), 1);
    db().DropTempTable(QStringLiteral(" tmpMask "));
    EXPECT_THROW(db().SelectInt(QStringLiteral("select a from tmpMask")), AppError);

    tdb().clearLog();
    try {
        db().CreateTempTable(QStringLiteral("tmpMask"), QStringLiteral("select * from nosuchtable"));
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ошибка № 3022 Ошибка № 129 "))) << e.what();
    }
    const QStringList lines = tdb().logLines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Ошибка № 3022 Ошибка № 129 "))) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("select * from nosuchtable"));
}

TEST_F(DataAccess, QuotedTextReachesTheTableUnchanged)
{
    const QStringList values = {
        QStringLiteral("\"; drop table room; --"),
        QStringLiteral("O'Brien \\ \\\" back\\slash"),
        QStringLiteral("line\r\nbreak"),
        QStringLiteral("Иванов И.И. № 5"),
        QStringLiteral("100% _under_"),
    };
    for (const QString &v : values) {
        db().ExecSql(QStringLiteral("insert into ats_blacklist (blackNum, descr) values (\"1\", ") + SqlQuote(v) +
                     QLatin1Char(')'));
        EXPECT_EQ(db().SelectText(QStringLiteral("select descr from ats_blacklist where id=") +
                                  QString::number(db().LastInsertId())),
                  v);
        EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_blacklist where descr like \"") +
                                 SqlLikeLiteral(v) + QLatin1Char('"')),
                  1);
        db().ExecSql(QStringLiteral("delete from ats_blacklist"));
    }
    EXPECT_TRUE(db().TableExists(QStringLiteral("room")));
}

TEST_F(DataAccess, DatabaseFolder)
{
    const QString folder = db().GetDatabaseFolder();
    // the test server runs on this computer, so its folder is found
    EXPECT_TRUE(folder.endsWith(tdb().name() + QLatin1Char('/'))) << folder.toStdString();
}

TEST(DeadServer, ConnectFailsAndStatementsRaise)
{
    QTemporaryDir dir;
    Database db(LogFile(dir.filePath(QStringLiteral("error.log"))));
    ConnectionSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = 1; // nothing listens there
    s.connectTimeoutSec = 2;
    QString error;
    EXPECT_FALSE(db.connect(s, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(db.isConnected());
    try {
        db.ExecSql(QStringLiteral("select 1"));
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ошибка № 129 ")));
    }
    EXPECT_THROW(db.SelectInt(QStringLiteral("select 1")), AppError);
}

TEST(HostList, ServersInTheirOrder)
{
    using Server = ConnectionSettings::Server;
    struct Case {
        const char *host;
        QList<Server> servers;
    };
    const Case cases[] = {
        {"localhost", {{"localhost", 3306}}},
        {"db1", {{"db1", 3306}}},
        {"", {{"", 3306}}},
        {" , ", {{"", 3306}}},
        {"a,b, c ", {{"a", 3306}, {"b", 3306}, {"c", 3306}}},
        {"a:3311,,b:3312, 10.0.0.3", {{"a", 3311}, {"b", 3312}, {"10.0.0.3", 3306}}},
        // IPv6: bare (every colon is the address's) or in brackets with a port
        {"::1", {{"::1", 3306}}},
        {"[::1]:3313,[fe80::1]", {{"::1", 3313}, {"fe80::1", 3306}}},
        // a port that is no port leaves the default
        {"a:x,b:70000", {{"a", 3306}, {"b", 3306}}},
    };
    for (const Case &c : cases) {
        ConnectionSettings s;
        s.host = QString::fromUtf8(c.host);
        EXPECT_EQ(s.servers(), c.servers) << c.host;
    }
}

TEST_F(DataAccess, HostListTakesTheFirstServerThatAnswers)
{
    ConnectionSettings s = TestDatabase::serverSettings();
    s.database = tdb().name();
    s.connectTimeoutSec = 2;
    const QString live = s.host + QLatin1Char(':') + QString::number(s.port);
    s.host = QStringLiteral("127.0.0.1:1, ") + live + QStringLiteral(", 127.0.0.1:2");
    Database other;
    QString error;
    ASSERT_TRUE(other.connect(s, &error)) << error.toStdString();
    EXPECT_EQ(other.currentServer(), live);
    // a second connection (or the dump tool) reaches the same server
    const ConnectionSettings same = other.connectedSettings();
    EXPECT_EQ(same.servers(), (QList<ConnectionSettings::Server>{{TestDatabase::serverSettings().host, s.port}}));
    EXPECT_EQ(same.database, tdb().name());
    EXPECT_EQ(other.SelectInt(QStringLiteral("select count(*) from room")), 1);

    // None answers: the error names every server tried.
    s.host = QStringLiteral("127.0.0.1:1,127.0.0.1:2");
    EXPECT_FALSE(other.connect(s, &error));
    EXPECT_FALSE(other.isConnected());
    EXPECT_TRUE(other.currentServer().isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("127.0.0.1:1: ")) && error.contains(QStringLiteral("127.0.0.1:2: ")))
        << error.toStdString();
}

TEST_F(DataAccess, InsertUnlessDuplicateTellsTheUniqueKeyApart)
{
    db().ExecSql(QStringLiteral("delete from ats_cdr"));
    const QString insert =
        QStringLiteral("insert into ats_cdr (ats_DateTime, IntNumb, secFromATS, CallNumb) values (\"2026-12-14 "
                       "10:00:00\", 101, 60, \"%1\")");
    EXPECT_TRUE(db().InsertUnlessDuplicate(insert.arg(QStringLiteral("5551234"))));
    // the same call again, also with another letter case or trailing blanks (the key's comparison)
    EXPECT_FALSE(db().InsertUnlessDuplicate(insert.arg(QStringLiteral("5551234"))));
    EXPECT_FALSE(db().InsertUnlessDuplicate(insert.arg(QStringLiteral("5551234  "))));
    EXPECT_TRUE(db().InsertUnlessDuplicate(insert.arg(QStringLiteral("5551235"))));
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_cdr")), 2);
    EXPECT_TRUE(tdb().logLines().isEmpty());

    // Any other refusal is a failure as with ExecSql.
    try {
        db().InsertUnlessDuplicate(QStringLiteral("insert into nosuchtable values (1)"));
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ошибка № 129 "))) << e.text().toStdString();
        EXPECT_EQ(e.serverCode(), QStringLiteral("1146"));
        EXPECT_EQ(ClassifyServerError(e.serverCode()), ServerFailure::Lasting);
    }
    const QStringList log = tdb().logLines();
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].contains(QStringLiteral(", Ошибка № 4, insert into nosuchtable")));
    EXPECT_TRUE(log[1].contains(QStringLiteral(", Ошибка № 2, insert into nosuchtable")));
    tdb().clearLog();
    db().ExecSql(QStringLiteral("delete from ats_cdr"));
}

TEST(ServerErrors, PassingOrLasting)
{
    const struct {
        const char *code;
        ServerFailure failure;
    } cases[] = {
        // locks, deadlocks and a cluster's certification, after the retries
        {"1205", ServerFailure::Passing},
        {"1213", ServerFailure::Passing},
        // a cluster node not ready, a commit refused by a node without quorum
        {"1047", ServerFailure::Passing},
        {"1180", ServerFailure::Passing},
        // a server shutting down, full, read-only or out of room for now
        {"1053", ServerFailure::Passing},
        {"1040", ServerFailure::Passing},
        {"1290", ServerFailure::Passing},
        {"1836", ServerFailure::Passing},
        {"1021", ServerFailure::Passing},
        // killed queries and connections, a lost link
        {"1317", ServerFailure::Passing},
        {"1927", ServerFailure::Passing},
        {"2006", ServerFailure::Passing},
        {"2013", ServerFailure::Passing},
        // the statement or the data: the same line fails again
        {"1146", ServerFailure::Lasting}, // no such table
        {"1054", ServerFailure::Lasting}, // no such column
        {"1064", ServerFailure::Lasting}, // syntax
        {"1406", ServerFailure::Lasting}, // value too long
        {"1366", ServerFailure::Lasting}, // value refused
        {"1062", ServerFailure::Lasting}, // duplicate key (told apart before it gets here)
        {"1045", ServerFailure::Lasting}, // access denied
        {"1142", ServerFailure::Lasting}, // command denied
        // no server error at all
        {"", ServerFailure::Lasting},
        {"abc", ServerFailure::Lasting},
        {"-1", ServerFailure::Lasting},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClassifyServerError(QString::fromLatin1(c.code)), c.failure) << c.code;
}
