#include "shared/core/database.h"

#include "shared/core/apperror.h"
#include "shared/core/inifile.h"
#include "shared/core/sqltext.h"

#include <QAtomicInt>
#include <QDir>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>

namespace {

QAtomicInt g_connectionCounter;

const QString kConnect = QStringLiteral("CONNECT");

} // namespace

ConnectionSettings ConnectionSettings::fromIni(const IniFile &ini)
{
    ConnectionSettings s;
    s.host = ini.readString(kConnect, QStringLiteral("host"), s.host);
    s.port = ini.readInteger(kConnect, QStringLiteral("port"), s.port);
    s.database = ini.readString(kConnect, QStringLiteral("db"), s.database);
    s.user = ini.readString(kConnect, QStringLiteral("user"), s.user);
    s.password = ini.readString(kConnect, QStringLiteral("password"), s.password);
    s.socket = ini.readString(kConnect, QStringLiteral("socket"), s.socket);
    return s;
}

QList<ConnectionSettings::Server> ConnectionSettings::servers() const
{
    QList<Server> out;
    const QStringList entries = host.split(QLatin1Char(','));
    for (const QString &raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        Server s{entry, port};
        QString portText;
        if (entry.startsWith(QLatin1Char('['))) {
            // [IPv6 address] or [IPv6 address]:port
            const qsizetype close = entry.indexOf(QLatin1Char(']'));
            if (close > 0) {
                s.host = entry.mid(1, close - 1);
                if (entry.mid(close + 1).startsWith(QLatin1Char(':')))
                    portText = entry.mid(close + 2);
            }
        } else if (entry.count(QLatin1Char(':')) == 1) {
            const qsizetype colon = entry.indexOf(QLatin1Char(':'));
            s.host = entry.left(colon).trimmed();
            portText = entry.mid(colon + 1);
        }
        if (!portText.isEmpty()) {
            bool ok = false;
            const int p = portText.trimmed().toInt(&ok);
            if (ok && p > 0 && p < 65536)
                s.port = p;
        }
        out.append(s);
    }
    if (out.isEmpty())
        out.append(Server{QString(), port});
    return out;
}

bool ConnectionSettings::toIni(IniFile &ini) const
{
    return ini.writeValues(kConnect, {{QStringLiteral("host"), host},
                                      {QStringLiteral("port"), QString::number(port)},
                                      {QStringLiteral("db"), database},
                                      {QStringLiteral("user"), user},
                                      {QStringLiteral("password"), password}});
}

QString CollectorAccountSection()
{
    return QStringLiteral("COLLECTOR");
}

namespace {

bool HasOwnAccount(const IniFile &ini, const QString &accountSection)
{
    return !ini.readString(accountSection, QStringLiteral("user")).trimmed().isEmpty();
}

} // namespace

ConnectionSettings ConnectionSettings::fromIni(const IniFile &ini, const QString &accountSection)
{
    ConnectionSettings s = fromIni(ini);
    if (HasOwnAccount(ini, accountSection)) {
        s.user = ini.readString(accountSection, QStringLiteral("user")).trimmed();
        s.password = ini.readString(accountSection, QStringLiteral("password"));
    }
    return s;
}

bool ConnectionSettings::toIni(IniFile &ini, const QString &accountSection) const
{
    if (!HasOwnAccount(ini, accountSection))
        return toIni(ini);
    return ini.writeValues(kConnect, {{QStringLiteral("host"), host},
                                      {QStringLiteral("port"), QString::number(port)},
                                      {QStringLiteral("db"), database}}) &&
           ini.writeValues(accountSection, {{QStringLiteral("user"), user}, {QStringLiteral("password"), password}});
}

Database::Database(LogFile log)
    : m_log(std::move(log)), m_connectionName(QStringLiteral("pbx-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)))
{
}

Database::~Database()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::connect(const ConnectionSettings &settings, QString *error)
{
    m_settings = settings;
    m_currentServer.clear();
    if (!QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_connectionName);
    QSqlDatabase db = connection();
    if (db.isOpen())
        db.close();
    if (!db.isValid()) {
        if (error)
            *error = QStringLiteral("Драйвер MySQL (QMYSQL) не найден");
        return false;
    }
    db.setDatabaseName(settings.database);
    db.setUserName(settings.user);
    db.setPassword(settings.password);
    QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(settings.connectTimeoutSec);
    if (!settings.socket.isEmpty())
        options += QStringLiteral(";UNIX_SOCKET=") + settings.socket;
    db.setConnectOptions(options);

    const QList<ConnectionSettings::Server> servers =
        settings.socket.isEmpty() ? settings.servers()
                                  : QList<ConnectionSettings::Server>{{settings.host, settings.port}};
    const bool list = servers.size() > 1;
    QStringList failures;
    QString lastMessage;
    for (const ConnectionSettings::Server &server : servers) {
        const QString name = server.host + QLatin1Char(':') + QString::number(server.port);
        db.setHostName(server.host);
        db.setPort(server.port);
        if (!db.open()) {
            lastMessage = errorMessage(db.lastError());
            failures << name + QStringLiteral(": ") + lastMessage;
            continue;
        }
        if (list) {
            // A cluster node that has left the cluster, or is still catching up, accepts the
            // login but refuses statements: take the next node instead.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("select 1"))) {
                lastMessage = errorMessage(probe.lastError());
                failures << name + QStringLiteral(": ") + lastMessage;
                probe.finish();
                db.close();
                continue;
            }
        }
        m_currentServer = name;
        m_current = server;
        return true;
    }
    if (error)
        *error = list ? failures.join(QStringLiteral("; ")) : lastMessage;
    return false;
}

ConnectionSettings Database::connectedSettings() const
{
    ConnectionSettings s = m_settings;
    if (!m_currentServer.isEmpty() && s.socket.isEmpty()) {
        s.host = m_current.host;
        s.port = m_current.port;
    }
    return s;
}

void Database::disconnect()
{
    m_currentServer.clear();
    QSqlDatabase db = connection();
    if (db.isValid() && db.isOpen())
        db.close();
}

bool Database::isConnected() const
{
    QSqlDatabase db = connection();
    return db.isValid() && db.isOpen();
}

void Database::UseDatabase(const QString &name)
{
    ExecSql(QStringLiteral("use ") + SqlIdentifier(name));
    m_settings.database = name;
}

QSqlQuery Database::newQuery() const
{
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    return q;
}

QString Database::errorMessage(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Нет соединения с сервером базы данных");
    return text;
}

void Database::OpenSql(QSqlQuery &query, const QString &sql, bool open)
{
    query.finish();
    query.setForwardOnly(true);
    Q_UNUSED(open); // the driver tells a result set from a plain statement by itself
    if (!(isConnected() && query.exec(sql))) {
        const QString message =
            isConnected() ? errorMessage(query.lastError()) : QStringLiteral("Нет соединения с сервером базы данных");
        const QString code = isConnected() ? query.lastError().nativeErrorCode() : QString();
        m_log.dated(QStringLiteral(", Ошибка № 4, ") + sql + QStringLiteral(", ") + message);
        query.finish();
        throw AppError(QStringLiteral("Ошибка № 129 ") + message, ErrorKind::Database, code);
    }
}

void Database::ExecSql(const QString &sql)
{
    QSqlQuery q = newQuery();
    try {
        OpenSql(q, sql, false);
    } catch (const AppError &e) {
        m_log.dated(QStringLiteral(", Ошибка № 2, ") + sql + QStringLiteral(", ") + e.text());
        throw;
    }
}

bool Database::isDuplicateKey(const QSqlError &error)
{
    return error.nativeErrorCode() == QLatin1String("1062");
}

bool Database::isWriteConflict(const QSqlError &error)
{
    // 1213: deadlock, and the refusal of a cluster node's certification; 1205: lock wait timeout.
    return error.nativeErrorCode() == QLatin1String("1213") || error.nativeErrorCode() == QLatin1String("1205");
}

ServerFailure ClassifyServerError(const QString &nativeCode)
{
    static const QSet<int> passing = {
        1205, // lock wait timeout
        1213, // deadlock; a write set refused by a cluster's certification
        1047, // a cluster node that is not ready ("WSREP has not yet prepared node for application use")
        1180, // a commit refused, as by a cluster node that lost its quorum meanwhile
        1412, // a table changed under the transaction (retry it)
        1637, // too many active transactions
        1053, // server shutdown in progress
        1040, // too many connections
        1203, // the user's connections are used up
        1226, // the user's hourly limits are reached
        1290, // the server runs with read_only
        1792, // a read-only transaction
        1836, // the server is in read-only mode
        1317, // query interrupted
        1927, // connection killed
        1969, // max_statement_time exceeded
        1021, // disk full
        1114, // the table is full (the disk under it)
        1037, // out of memory
        1041, // out of resources
        1135, // no new thread
        1158, // network: read error
        1159, // network: read interrupted
        1160, // network: write error
        1161, // network: write interrupted
        2002, // client: cannot connect through the socket
        2003, // client: cannot connect to the server
        2006, // client: server has gone away
        2013, // client: lost connection during the query
        2055, // client: lost connection at a given point
    };
    bool ok = false;
    const int code = nativeCode.trimmed().toInt(&ok);
    return ok && passing.contains(code) ? ServerFailure::Passing : ServerFailure::Lasting;
}

bool Database::InsertUnlessDuplicate(const QString &sql)
{
    // A refused write set comes back in bursts while a cluster changes its members: the
    // retries wait a little longer each time (about 3 s in all) before giving up. A lock
    // wait timeout (1205) is not retried: the statement has already waited the server's
    // whole timeout (50 s by default), and eight more such waits would hold the caller for
    // minutes; it goes to the caller at once as a passing failure.
    const int attempts = 8;
    for (int attempt = 1;; ++attempt) {
        QSqlQuery q = newQuery();
        if (isConnected() && q.exec(sql))
            return true;
        const QSqlError error = q.lastError();
        q.finish();
        if (isConnected() && isDuplicateKey(error))
            return false;
        if (isConnected() && error.nativeErrorCode() == QLatin1String("1213") && attempt < attempts) {
            QThread::msleep(12UL << attempt);
            continue;
        }
        // The entries and the error of ExecSql.
        const QString message =
            isConnected() ? errorMessage(error) : QStringLiteral("Нет соединения с сервером базы данных");
        const AppError raised(QStringLiteral("Ошибка № 129 ") + message, ErrorKind::Database,
                              isConnected() ? error.nativeErrorCode() : QString());
        m_log.dated(QStringLiteral(", Ошибка № 4, ") + sql + QStringLiteral(", ") + message);
        m_log.dated(QStringLiteral(", Ошибка № 2, ") + sql + QStringLiteral(", ") + raised.text());
        throw raised;
    }
}

namespace {

// Runs a single-value query and hands the first row (or nothing) to take.
template <typename Take> void selectFirst(Database &db, const QString &sql, const QString &logNumber, Take take)
{
    QSqlQuery q = db.newQuery();
    try {
        db.OpenSql(q, sql, true);
        if (q.next())
            take(&q);
        else
            take(nullptr);
        q.finish();
    } catch (const AppError &e) {
        db.log().dated(QStringLiteral(", ") + logNumber + sql + QStringLiteral(", ") + e.text());
        q.finish();
        throw;
    }
}

} // namespace

qint64 Database::SelectInt(const QString &sql)
{
    qint64 result = -1;
    selectFirst(*this, sql, QStringLiteral("Ошибка № 5, "), [&](QSqlQuery *q) {
        if (q)
            result = q->value(0).toLongLong();
    });
    return result;
}

QString Database::SelectText(const QString &sql)
{
    QString result;
    selectFirst(*this, sql, QStringLiteral("Ошибка № 3, "), [&](QSqlQuery *q) {
        if (q)
            result = q->value(0).toString();
    });
    return result;
}

QString Database::ServerTimeText()
{
    return SelectText(QStringLiteral("select now()"));
}

QDateTime Database::SelectDateTime(const QString &sql)
{
    QDateTime result;
    selectFirst(*this, sql, QStringLiteral("Ошибка № 3, "), [&](QSqlQuery *q) {
        if (q)
            result = q->value(0).toDateTime();
    });
    return result;
}

QString Database::SelectColumnList(const QString &sql, const QString &column)
{
    QSqlQuery q = newQuery();
    OpenSql(q, sql, true);
    QString text;
    const int index = q.record().indexOf(column);
    while (q.next())
        text += q.value(index < 0 ? 0 : index).toString().trimmed() + QLatin1Char(',');
    q.finish();
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    return text;
}

qint64 Database::LastInsertId()
{
    return SelectInt(QStringLiteral("select last_insert_id()"));
}

bool Database::TableExists(const QString &name)
{
    return !SelectText(QStringLiteral("show tables from ") + SqlIdentifier(databaseName()) +
                       QStringLiteral(" like \"") + SqlEscape(name) + QStringLiteral("\" "))
                .isEmpty();
}

bool Database::ColumnExists(const QString &table, const QString &column)
{
    QSqlQuery q = newQuery();
    const QString sql =
        QStringLiteral("show fields from ") + table + QStringLiteral(" like \"") + SqlEscape(column) + QLatin1Char('"');
    if (!isConnected() || !q.exec(sql)) {
        const QString message = errorMessage(q.lastError());
        q.finish();
        throw AppError(message);
    }
    const bool found = q.next();
    q.finish();
    return found;
}

bool Database::IndexExists(const QString &table, const QString &column)
{
    QSqlQuery q = newQuery();
    OpenSql(q, QStringLiteral("show index from ") + table, true);
    const int keyName = q.record().indexOf(QStringLiteral("Key_name"));
    const QString wanted = column.toLower();
    bool found = false;
    while (!found && q.next())
        found = q.value(keyName).toString().toLower() == wanted;
    q.finish();
    return found;
}

void Database::AddIndex(const QString &table, const QString &column)
{
    ExecSql(QStringLiteral("ALTER TABLE %1 ADD INDEX (%2)").arg(table, column));
}

void Database::EnsureIndex(const QString &table, const QString &column)
{
    if (!IndexExists(table, column))
        AddIndex(table, column);
}

void Database::DropTempTable(const QString &name)
{
    QSqlQuery q = newQuery();
    // "temporary": never a table of the database, and nothing for a cluster to replicate.
    const QString sql = QStringLiteral("drop temporary table if exists ") + name.trimmed();
    if (!isConnected() || !q.exec(sql)) {
        const QString message = errorMessage(q.lastError());
        m_log.line(QStringLiteral("Ошибка № 2379  процедуры удаления временной таблицы: \"") + name +
                   QStringLiteral("\" ") + message);
        throw AppError(QStringLiteral("Ошибка № 2379 процедуры удаления временной таблицы: \"") + name +
                       QStringLiteral("\" ") + message);
    }
}

void Database::CreateTempTable(const QString &name, const QString &select)
{
    DropTempTable(name);
    try {
        ExecSql(QStringLiteral("create temporary table ") + name + QLatin1Char(' ') + select);
    } catch (const AppError &e) {
        m_log.line(QStringLiteral("Ошибка № 3022 ") + e.text() + QStringLiteral("\r\n") + select);
        throw AppError(QStringLiteral("Ошибка № 3022 ") + e.text(), e.kind());
    }
}

QString Database::GetDatabaseFolder()
{
    QSqlQuery q = newQuery();
    OpenSql(q, QStringLiteral("show local variables like \"datadir\""), true);
    QString folder;
    if (q.next())
        folder = q.value(1).toString().trimmed();
    q.finish();
    if (folder.isEmpty())
        return {};
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString candidate = folder + databaseName() + QLatin1Char('/');
    return QDir(candidate).exists() ? candidate : QString();
}
