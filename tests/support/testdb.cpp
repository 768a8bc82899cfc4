/*
 * Gives a test suite its own database and holds it in the static s_tdb while the suite runs.
 * SetUpTestSuiteOn creates it when a server is configured and otherwise leaves s_tdb null; SetUp
 * checks that before each test, and TearDownTestSuite destroys the object, whose destructor drops
 * the database. SetUp clears the log but not the tables, so rows one test writes stay for the
 * next.
 */
#include "support/testdb.h"

#include "shared/core/apperror.h"
#include "shared/core/cp1251.h"
#include "shared/core/dbsetup.h"
#include "shared/core/schema.h"
#include "shared/core/sqltext.h"
#include "support/serverenv.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Numbers the databases made in this process; the process id in the name keeps test binaries
// running in parallel apart.
QAtomicInt g_counter;
}

std::unique_ptr<TestDatabase> DatabaseSuite::s_tdb;

bool TestDatabase::available(const TestServer &server)
{
    auto set = [&](const char *name) {
        return !qEnvironmentVariable((server.envPrefix + QLatin1String(name)).toLatin1().constData()).isEmpty();
    };
    // A host, user or password alone does not count as a configured server.
    return set("_PORT") || set("_SOCKET");
}

ConnectionSettings TestDatabase::serverSettings(const TestServer &server)
{
    return ServerSettingsFromEnvironment(server.envPrefix);
}

TestDatabase::TestDatabase(const QString &tag, const TestServer &server) : m_server(server)
{
    m_name = QStringLiteral("t_%1_%2_%3")
                 .arg(tag)
                 .arg(QCoreApplication::applicationPid())
                 .arg(g_counter.fetchAndAddRelaxed(1));
    m_db = std::make_unique<Database>(LogFile(logPath()));
    QString error;
    if (!m_db->connect(serverSettings(m_server), &error))
        throw AppError(QStringLiteral("test server unreachable: ") + error);
    dbsetup::DropDatabase(*m_db, m_name);
    if (m_server.serverCharset) {
        m_db->ExecSql(QStringLiteral("create database ") + SqlIdentifier(m_name));
        m_db->UseDatabase(m_name);
        schema::RunSqlScript(*m_db, schema::BaseSchemaPath());
    } else {
        dbsetup::CreateCallDatabase(*m_db, m_name, schema::BaseSchemaPath(), QStringLiteral("admin"));
    }
    // The first connection had no database chosen; this one names it in the settings, as
    // connectAgain does.
    ConnectionSettings s = serverSettings(m_server);
    s.database = m_name;
    if (!m_db->connect(s, &error))
        throw AppError(QStringLiteral("cannot open the test database: ") + error);
    clearLog();
}

TestDatabase::~TestDatabase()
{
    // A destructor must not throw, so an AppError is swallowed here and the database may then stay
    // on the server.
    try {
        ConnectionSettings s = serverSettings(m_server);
        QString error;
        if (m_db->connect(s, &error))
            dbsetup::DropDatabase(*m_db, m_name);
    } catch (const AppError &) {
    }
}

QStringList TestDatabase::logLines() const
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = cp1251::decode(file.readAll());
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Text that ends in CR LF splits into one empty piece too many: two finished lines give three
    // parts, the last of them empty.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TestDatabase::clearLog() const
{
    QFile::remove(logPath());
}

std::unique_ptr<Database> TestDatabase::connectAgain(const QString &logPath) const
{
    auto other = std::make_unique<Database>(LogFile(logPath));
    ConnectionSettings s = serverSettings(m_server);
    s.database = m_name;
    QString error;
    if (!other->connect(s, &error))
        throw AppError(QStringLiteral("cannot connect again: ") + error);
    return other;
}

void DatabaseSuite::SetUpTestSuite()
{
    SetUpTestSuiteOn(TestServer{});
}

void StockServerSuite::SetUpTestSuite()
{
    TestServer stock;
    stock.envPrefix = QStringLiteral("PBX_STOCK_DB");
    stock.serverCharset = true;
    SetUpTestSuiteOn(stock);
}

void DatabaseSuite::SetUpTestSuiteOn(const TestServer &server)
{
    if (!TestDatabase::available(server))
        return;
    QString suite = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_suite()->name()).toLower();
    for (QChar &c : suite)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    // Keeping the last 24 characters leaves room for the process id and counter within the
    // server's 64-character limit on database names.
    s_tdb = std::make_unique<TestDatabase>(suite.right(24), server);
}

void DatabaseSuite::TearDownTestSuite()
{
    s_tdb.reset();
}

void DatabaseSuite::SetUp()
{
    // FAIL and GTEST_SKIP both return from SetUp, so the clearLog call below never meets a null
    // s_tdb.
    if (!s_tdb) {
        if (qEnvironmentVariableIsSet("PBX_TEST_DB_REQUIRED"))
            FAIL() << "no test database server (PBX_TEST_DB_PORT); run the tests through scripts/test";
        GTEST_SKIP() << "no test database server; run the tests through scripts/test";
    }
    s_tdb->clearLog();
}

QStringList RowTexts(Database &db, const QString &sql)
{
    QSqlQuery q = db.newQuery();
    db.OpenSql(q, sql, true);
    QStringList out;
    while (q.next()) {
        QStringList values;
        // NULL and an empty string both come out as empty text, so a test cannot tell them apart
        // here.
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        out << values.join(QLatin1Char('|'));
    }
    return out;
}
