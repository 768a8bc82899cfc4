#pragma once

#include "shared/core/applog.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

class IniFile;

// How long the cause of a refused statement lasts. A passing one goes away by itself and
// the same statement may well succeed later: a lock held too long or a deadlock, a
// cluster node refusing a write set or not ready yet, a server shutting down, full of
// connections, read-only for now or out of room, a killed query, a lost link. A lasting
// one stays until someone changes the data or the database (a missing table or column,
// a refused value); so does a failure that is no server error at all.
enum class ServerFailure { Passing, Lasting };
// By the error number the database driver reports (QSqlError::nativeErrorCode).
ServerFailure ClassifyServerError(const QString &nativeCode);

// Where and as whom to connect: the `[CONNECT]` section of `Setting/admin.ini`.
struct ConnectionSettings {
    // One server, or a list of servers separated by commas (the nodes of a cluster):
    // "a,b:3307,[::1]:3308". The first one that answers is taken; an entry without
    // its own port uses `port`.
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
    // A program with a server account of its own (the collector's: CollectorAccountSection())
    // keeps that account's user and password in accountSection beside [CONNECT], which it
    // shares with the other programs of its folder: read from there when the section names
    // a user (host, port, database and socket from [CONNECT]); else as fromIni(ini).
    static ConnectionSettings fromIni(const IniFile &ini, const QString &accountSection);
    // Writes host, port and db to [CONNECT] and user and password to accountSection when
    // that section names a user; else as toIni(ini).
    bool toIni(IniFile &ini, const QString &accountSection) const;

    // One server of the host list.
    struct Server {
        QString host;
        int port = 3306;
        bool operator==(const Server &) const = default;
    };
    // The servers of `host` in their order; blanks around entries and empty entries are
    // dropped. A host text without any entry gives one server with an empty name (the
    // client's default, the local server).
    QList<Server> servers() const;
};

// "COLLECTOR": the section of Setting/admin.ini with the collector's own server account.
QString CollectorAccountSection();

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

    // Disconnects when connected, then connects to the first server of the host list that
    // answers (with a list, one that also runs statements: a cluster node that is not
    // in step with the others is passed over). False with the client's error text on
    // failure (with a list, the last server's, after the names of those tried).
    bool connect(const ConnectionSettings &settings, QString *error = nullptr);
    void disconnect();
    bool isConnected() const;
    const ConnectionSettings &settings() const { return m_settings; }
    QString databaseName() const { return m_settings.database; }
    // The server of the host list this connection reached ("host:port"); empty when not connected.
    QString currentServer() const { return m_currentServer; }
    // The settings of this connection with the host list narrowed to the server it reached,
    // for a second connection (or a tool) that must see the same server.
    ConnectionSettings connectedSettings() const;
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
    // An insert that a unique key may refuse: false when the server refused it as a
    // duplicate (nothing is logged then). A conflict with a write made at the same moment
    // on another node of a cluster is tried again. Any other failure is logged and
    // raised as by ExecSql.
    bool InsertUnlessDuplicate(const QString &sql);
    // A statement refused by a unique key; a write refused because another (a node's
    // certification, or a deadlock) came first and may be tried again.
    static bool isDuplicateKey(const QSqlError &error);
    static bool isWriteConflict(const QSqlError &error);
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
    QString m_currentServer;
    ConnectionSettings::Server m_current;
};
