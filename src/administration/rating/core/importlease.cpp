#include "administration/rating/core/importlease.h"

#include "administration/rating/core/ratingjob.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/schema.h"
#include "shared/core/sqltext.h"
#include "shared/core/sysutils.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace rating {

namespace {

const QString kBusyStart = QStringLiteral("Импорт новых звонков невозможен: его сейчас выполняет другая программа");

const QString kLockMark = QStringLiteral(" L:");

// The table of the lease does not exist (a database the upgrade has not reached yet).
bool isMissingTable(const QSqlError &error)
{
    return error.nativeErrorCode() == QLatin1String("1146");
}

} // namespace

QString LeaseTakeSql(const QString &holder, int seconds)
{
    return QStringLiteral("update ats_import_lease set holder=") + SqlQuote(holder) +
           QStringLiteral(", expires=now() + interval ") + QString::number(seconds) +
           QStringLiteral(" second where id=1 and (holder=\"\" or expires<now())");
}

QString LeaseTakeOverSql(const QString &stale, const QString &holder, int seconds)
{
    return QStringLiteral("update ats_import_lease set holder=") + SqlQuote(holder) +
           QStringLiteral(", expires=now() + interval ") + QString::number(seconds) +
           QStringLiteral(" second where id=1 and holder=") + SqlQuote(stale);
}

LeaseHolder ParseLeaseHolder(const QString &holder)
{
    LeaseHolder parts;
    const qsizetype bar = holder.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        parts.program = holder.trimmed();
        return parts;
    }
    parts.node = holder.left(bar);
    QString rest = holder.mid(bar + 1);
    const qsizetype mark = rest.lastIndexOf(kLockMark);
    if (mark >= 0) {
        parts.lockToken = rest.mid(mark + kLockMark.size()).trimmed();
        rest = rest.left(mark);
    }
    parts.program = rest.trimmed();
    return parts;
}

QString LeaseLockName(const QString &token)
{
    return QStringLiteral("talvora import ") + token;
}

QString LeaseRenewSql(const QString &holder, int seconds)
{
    return QStringLiteral("update ats_import_lease set expires=now() + interval ") + QString::number(seconds) +
           QStringLiteral(" second where id=1 and holder=") + SqlQuote(holder);
}

QString LeaseReleaseSql(const QString &holder)
{
    return QStringLiteral("update ats_import_lease set holder=\"\", expires=now() where id=1 and holder=") +
           SqlQuote(holder);
}

ImportLease::ImportLease(Database &db) : m_db(db)
{
    // The server this connection talks to, and a named lock of this lease on it; a server
    // that gives no named lock (an error, NULL) leaves the lease to its expiry alone.
    m_node = m_db.SelectText(QStringLiteral("select concat(@@hostname, ':', @@port)")).left(40);
    const QString token = QUuid::createUuid().toString(QUuid::Id128).left(16);
    QString program =
        GetComputerNameText().left(24) + QLatin1Char(' ') + QString::number(QCoreApplication::applicationPid());
    {
        // Asked quietly: a cluster node refuses named locks (the lease then works by its expiry).
        QSqlQuery lock = m_db.newQuery();
        if (lock.exec(QStringLiteral("select get_lock(") + SqlQuote(LeaseLockName(token)) + QStringLiteral(", 0)")) &&
            lock.next() && lock.value(0).toInt() == 1)
            m_lockName = LeaseLockName(token);
    }
    m_holder = m_node + QLatin1Char('|') + program + (m_lockName.isEmpty() ? QStringLiteral(" ") : kLockMark) + token;
    bool taken = false;
    try {
        taken = tryTake();
    } catch (...) {
        if (!m_lockName.isEmpty() && m_db.isConnected()) {
            try {
                m_db.SelectInt(QStringLiteral("select release_lock(") + SqlQuote(m_lockName) + QLatin1Char(')'));
            } catch (const std::exception &) {
                // the lock ends with the connection
            }
        }
        throw;
    }
    if (!taken) {
        const QString text = busyText();
        if (!m_lockName.isEmpty()) {
            try {
                m_db.SelectInt(QStringLiteral("select release_lock(") + SqlQuote(m_lockName) + QLatin1Char(')'));
            } catch (const std::exception &) {
                // the lock ends with the connection
            }
        }
        throw JobBusyError(text);
    }
    m_sinceRenewal.start();
}

QString ImportLease::busyText()
{
    QString text = kBusyStart;
    try {
        QSqlQuery q = m_db.newQuery();
        m_db.OpenSql(q,
                     QStringLiteral("select holder, greatest(0, timestampdiff(second, now(), expires)) from "
                                    "ats_import_lease where id=1"),
                     true);
        if (q.next()) {
            const LeaseHolder other = ParseLeaseHolder(q.value(0).toString());
            const qint64 left = q.value(1).toLongLong();
            if (!other.program.isEmpty())
                text += QStringLiteral(" (") + other.program + QLatin1Char(')');
            text += QStringLiteral(". Повторите позже.");
            // A holder on this server with its lock is alive: its end would have been seen.
            if (other.node != m_node || other.lockToken.isEmpty())
                text += QStringLiteral(" Если та программа прекратила работу, право на импорт освободится через ") +
                        QString::number(left) + QStringLiteral(" с (её сервер базы данных ") +
                        (other.node.isEmpty() ? QStringLiteral("не известен") : other.node) + QStringLiteral(").");
            return text;
        }
    } catch (const std::exception &) {
        // logged; the plain refusal is enough
    }
    return text + QStringLiteral(". Повторите позже.");
}

bool ImportLease::tryTake()
{
    for (int attempt = 0;; ++attempt) {
        QSqlQuery q = m_db.newQuery();
        const QString sql = LeaseTakeSql(m_holder, kSeconds);
        if (m_db.isConnected() && q.exec(sql)) {
            if (q.numRowsAffected() > 0)
                return true;
            q.finish();
            // Held: by a connection of this server that has ended (its named lock is free)?
            const QString current = m_db.SelectText(QStringLiteral("select holder from ats_import_lease where id=1"));
            const LeaseHolder other = ParseLeaseHolder(current);
            if (!other.lockToken.isEmpty() && other.node == m_node &&
                m_db.SelectInt(QStringLiteral("select is_free_lock(") + SqlQuote(LeaseLockName(other.lockToken)) +
                               QLatin1Char(')')) == 1) {
                QSqlQuery over = m_db.newQuery();
                m_db.OpenSql(over, LeaseTakeOverSql(current, m_holder, kSeconds), false);
                if (over.numRowsAffected() > 0) {
                    m_db.log().tryDated(QStringLiteral(", Импорт новых звонков: право на импорт программы \"") +
                                        other.program +
                                        QStringLiteral("\" снято, её соединение с базой данных закрыто"));
                    return true;
                }
                return false;
            }
            // No row matched: held by another, or the row is missing and made here once.
            if (m_db.SelectInt(QStringLiteral("select count(*) from ats_import_lease where id=1")) > 0 || attempt > 0)
                return false;
            schema::EnsureImportLease(m_db);
            continue;
        }
        const QSqlError error = q.lastError();
        q.finish();
        // Another program's take won on another node (certification) or holds the row.
        if (m_db.isConnected() && Database::isWriteConflict(error))
            return false;
        if (m_db.isConnected() && isMissingTable(error) && attempt == 0) {
            schema::EnsureImportLease(m_db);
            continue;
        }
        const QString message =
            m_db.isConnected() ? error.text().trimmed() : QStringLiteral("Нет соединения с сервером базы данных");
        m_db.log().dated(QStringLiteral(", Ошибка № 2, ") + sql + QStringLiteral(", ") + message);
        throw AppError(QStringLiteral("Ошибка № 129 ") + message);
    }
}

void ImportLease::renew(bool now)
{
    if (!now && m_sinceRenewal.isValid() && m_sinceRenewal.elapsed() < kRenewSeconds * 1000)
        return;
    QSqlQuery q = m_db.newQuery();
    m_db.OpenSql(q, LeaseRenewSql(m_holder, kSeconds), false);
    // Within the same second the row may be left as it was: ask whether it is still ours.
    if (q.numRowsAffected() <= 0 &&
        m_db.SelectInt(QStringLiteral("select count(*) from ats_import_lease where id=1 and holder=") +
                       SqlQuote(m_holder)) <= 0)
        throw AppError(QStringLiteral("импорт остановлен: право на импорт истекло и перешло к другой программе"));
    // A connection opened again lost the lock with the old one: taken again, so that the
    // lease stays tied to the connection that works.
    if (!m_lockName.isEmpty()) {
        QSqlQuery lock = m_db.newQuery();
        lock.exec(QStringLiteral("select if(coalesce(is_used_lock(") + SqlQuote(m_lockName) +
                  QStringLiteral("), 0) = connection_id(), 1, get_lock(") + SqlQuote(m_lockName) +
                  QStringLiteral(", 0))"));
    }
    m_sinceRenewal.restart();
}

ImportLease::~ImportLease()
{
    try {
        m_db.ExecSql(LeaseReleaseSql(m_holder));
    } catch (...) {
        // logged by ExecSql; the lease expires by itself
    }
    if (!m_lockName.isEmpty() && m_db.isConnected()) {
        try {
            m_db.SelectInt(QStringLiteral("select release_lock(") + SqlQuote(m_lockName) + QLatin1Char(')'));
        } catch (...) {
            // the lock ends with the connection
        }
    }
}

} // namespace rating
