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

const QString kBusy =
    QStringLiteral("Импорт новых звонков невозможен: его сейчас выполняет другая программа. Повторите позже.");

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

ImportLease::ImportLease(Database &db)
    : m_db(db),
      m_holder(GetComputerNameText().left(40) + QLatin1Char(' ') + QString::number(QCoreApplication::applicationPid()) +
               QLatin1Char(' ') + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    if (!tryTake())
        throw JobBusyError(kBusy);
    m_sinceRenewal.start();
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
    m_sinceRenewal.restart();
}

ImportLease::~ImportLease()
{
    try {
        m_db.ExecSql(LeaseReleaseSql(m_holder));
    } catch (...) {
        // logged by ExecSql; the lease expires by itself
    }
}

} // namespace rating
