#include "administration/rating/core/ratingjob.h"

#include "shared/core/database.h"

#include <QHash>
#include <QMutex>

namespace rating {

namespace {

QMutex g_mutex;
QHash<QString, RatingJobKind> g_running;

QString jobText(RatingJobKind kind)
{
    return kind == RatingJobKind::Import ? QStringLiteral("импорт новых звонков") : QStringLiteral("тарификация");
}

} // namespace

RatingJobGuard::RatingJobGuard(Database &db, RatingJobKind kind) : m_key(db.connection().connectionName())
{
    QMutexLocker lock(&g_mutex);
    const auto it = g_running.constFind(m_key);
    if (it != g_running.constEnd()) {
        const QString wanted = kind == RatingJobKind::Import ? QStringLiteral("Импорт новых звонков невозможен")
                                                             : QStringLiteral("Тарификация невозможна");
        m_key.clear();
        throw JobBusyError(wanted + QStringLiteral(": сейчас выполняется ") + jobText(*it) +
                           QStringLiteral(". Повторите позже."));
    }
    g_running.insert(m_key, kind);
}

RatingJobGuard::~RatingJobGuard()
{
    if (m_key.isEmpty())
        return;
    QMutexLocker lock(&g_mutex);
    g_running.remove(m_key);
}

bool RatingJobGuard::isBusy(const Database &db)
{
    QMutexLocker lock(&g_mutex);
    return g_running.contains(db.connection().connectionName());
}

} // namespace rating
