#include "administration/rating/core/jobend.h"

#include "shared/core/apperror.h"
#include "shared/core/database.h"

#include <QMutex>

namespace rating {

namespace {

QMutex g_handlerMutex;
JobEndHandler g_handler;

} // namespace

void SetJobEndHandler(JobEndHandler handler)
{
    QMutexLocker lock(&g_handlerMutex);
    g_handler = std::move(handler);
}

void NotifyJobEnd(Database &db, const JobEnd &end) noexcept
{
    JobEndHandler handler;
    {
        QMutexLocker lock(&g_handlerMutex);
        handler = g_handler;
    }
    if (!handler)
        return;
    try {
        handler(db, end);
    } catch (const std::exception &e) {
        db.log().tryDated(QStringLiteral(", ") + ErrorText(e));
    } catch (...) {
        db.log().tryDated(QStringLiteral(", unknown failure after the job"));
    }
}

} // namespace rating
