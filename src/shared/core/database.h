#pragma once

#include "shared/core/applog.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

class IniFile;

// Where and as whom to connect: the `[CONNECT]` section of `Setting/admin.ini`.
struct ConnectionSettings {
    QString host = QStringLiteral("localhost");
    int port = 3306;
    QString database = QStringLiteral("cdr");
    QString user = QStringLiteral("userAdmin");
    QString password;
    // A local socket file, used instead of host and port when set.
    QString socket;
    int connectTimeoutSec = 10;

    // Reads host, port, db, user and password (and an optional socket) with the defaults above.
    static ConnectionSettings fromIni(const IniFile &ini);
    // Writes host, port, db, user and password back.
    bool toIni(IniFile &ini) const;
};

// One connection to the call database and the routines that run statements on it.
// Every statement failure is logged to the log file given at construction and
// raised as AppError; the texts are those the logs and messages of the system use.
// The object is handed to the code that needs it; it is not thread-safe.
class Database {
public:
    explicit Database(LogFile log = {});
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const LogFile &log() const { return m_log; }
    void setLog(LogFile log) { m_log = std::move(log); }

    // Disconnects when connected, then connects. False with the client's error text on failure.
    bool connect(const ConnectionSettings &settings, QString *error = nullptr);
    void disconnect();
    bool isConnected() const;
    const ConnectionSettings &settings() const { return m_settings; }
    QString databaseName() const { return m_settings.database; }
    QSqlDatabase connection() const;
    // Makes name the database of this connection ("use name").
    void UseDatabase(const QString &name);

    // A fresh query on this connection (forward-only).
    QSqlQuery newQuery() const;

    // Replaces query's text by sql and runs it: open true expects a result set.
    // Failure: logs ", Ошибка № 4, " + sql + ", " + message; raises "Ошибка № 129 " + message.
    void OpenSql(QSqlQuery &query, const QString &sql, bool open);
    // A statement without result. Failure: also logs ", Ошибка № 2, "; raises the 129 error.
    void ExecSql(const QString &sql);
    // First column of the first row; -1 when there is no row. Failure logs "Ошибка № 5, ".
    qint64 SelectInt(const QString &sql);
    // First column of the first row as text; empty when there is no row. Failure logs "Ошибка № 3, ".
    QString SelectText(const QString &sql);
    // First column of the first row; an invalid date-time when there is no row. Failure logs "Ошибка № 3, ".
    QDateTime SelectDateTime(const QString &sql);
    // The server's clock as text ("select now()"): the check that a connection works.
    QString ServerTimeText();
    // The column's trimmed values of all rows joined by ",".
    QString SelectColumnList(const QString &sql, const QString &column);
    qint64 LastInsertId();

    bool TableExists(const QString &name);
    bool ColumnExists(const QString &table, const QString &column);
    bool IndexExists(const QString &table, const QString &column);
    void AddIndex(const QString &table, const QString &column);
    void EnsureIndex(const QString &table, const QString &column);

    void DropTempTable(const QString &name);
    void CreateTempTable(const QString &name, const QString &select);

    // The server's folder of this database when it lies on this computer, else empty.
    QString GetDatabaseFolder();

    // The server's message for a failed statement.
    static QString errorMessage(const QSqlError &error);

private:
    LogFile m_log;
    ConnectionSettings m_settings;
    QString m_connectionName;
};
