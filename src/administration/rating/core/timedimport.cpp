#include "administration/rating/core/timedimport.h"

#include "shared/core/database.h"
#include "shared/core/sqltext.h"

#include <QSqlQuery>

namespace rating {

QString LastPhoneIdQuery()
{
    return QStringLiteral("select ifnull(max(id_phone),0) from ats_phone");
}

QString ImportedDaysQuery(qint64 afterId)
{
    return QStringLiteral("select date(min(ats_DateTime)) first, date(max(ats_DateTime)) last from ats_phone "
                          "where id_phone > ") +
           SqlNumber(afterId) + QStringLiteral(" and ats_DateTime <> 0");
}

TimedImportResult RunTimedImport(Database &db, UserRight right, const ImportOptions &options, bool rateAfter,
                                 const JobHooks &hooks, const JobHooks &ratingHooks)
{
    TimedImportResult result;
    const qint64 lastBefore = rateAfter ? db.SelectInt(LastPhoneIdQuery()) : 0;
    result.import = RunImport(db, options, hooks);
    if (!rateAfter || result.import.inserted <= 0 || result.import.failed || result.import.cancelled)
        return result;
    {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, ImportedDaysQuery(lastBefore), true);
        if (q.next()) {
            result.from = q.value(0).toDate();
            result.to = q.value(1).toDate();
        }
    }
    if (!result.from.isValid() || !result.to.isValid())
        return result;
    RatingOptions rating;
    rating.from = result.from;
    rating.to = result.to;
    rating.orgKey = kAllOrganisationsKey;
    result.rating = RunRating(db, right, rating, ratingHooks);
    result.rated = true;
    return result;
}

} // namespace rating
