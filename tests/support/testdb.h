#pragma once

// A fresh call database for one test suite, on the private server that
// scripts/test starts (PBX_TEST_DB_* variables). Created from the base schema,
// dropped when the suite ends.

#include "shared/core/applog.h"
#include "shared/core/database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Every row of sql on db, each row's values joined by '|'.
QStringList RowTexts(Database &db, const QString &sql);

// The server a suite's database lives on.
struct TestServer {
    // Prefix of its variables (_HOST, _PORT, _USER, _PASSWORD).
    QString envPrefix = QStringLiteral("PBX_TEST_DB");
    // true: the database is made by a plain "create database", so it gets the
    // server's default character set, as a database made by hand on a customer's
    // server does; false: cp1251, as the installation makes it.
    bool serverCharset = false;
};

class TestDatabase {
public:
    // Whether a test server is configured.
    static bool available(const TestServer &server = {});
    // Connection to the test server without a database chosen.
    static ConnectionSettings serverSettings(const TestServer &server = {});

    // Creates the database "t_<tag>_<pid>_<n>" with the base schema; the log of
    // the connection is error.log in a temporary program folder.
    explicit TestDatabase(const QString &tag, const TestServer &server = {});
    ~TestDatabase();

    Database &db() { return *m_db; }
    const QString &name() const { return m_name; }
    // The temporary program folder (ends in '/').
    QString home() const { return m_home.path() + QLatin1Char('/'); }
    QString logPath() const { return home() + QStringLiteral("error.log"); }
    // Lines of the log file (decoded from code page 1251, CR LF removed).
    QStringList logLines() const;
    void clearLog() const;

    // Another connection to the same database, with its own log.
    std::unique_ptr<Database> connectAgain(const QString &logPath) const;

private:
    TestServer m_server;
    QTemporaryDir m_home;
    QString m_name;
    std::unique_ptr<Database> m_db;
};

// Base for suites that share one database: the database is made before the
// first test of the suite and dropped after the last. Tests skip (or fail when
// PBX_TEST_DB_REQUIRED is set) when no server is configured.
class DatabaseSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    // For suites on another server: their own static SetUpTestSuite calls this.
    static void SetUpTestSuiteOn(const TestServer &server);

    static TestDatabase &tdb() { return *s_tdb; }
    static Database &db() { return s_tdb->db(); }

private:
    static std::unique_ptr<TestDatabase> s_tdb;
};

// Base for suites that must pass on a server with a stock installation's settings
// (scripts/test starts one: utf8mb4, 16 MB memory tables, no tuning; PBX_STOCK_DB_*
// variables), on a database with that server's default character set.
class StockServerSuite : public DatabaseSuite {
protected:
    static void SetUpTestSuite();
};
