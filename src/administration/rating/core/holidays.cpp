#include "administration/rating/core/holidays.h"

#include "shared/core/database.h"
#include "shared/core/sqltext.h"

namespace rating {

bool IsHoliday(Database &db, const QDate &date)
{
    return db.SelectInt(QStringLiteral("select count(id_holiday) from holidays where data_hol=") +
                        SqlDate(date, &db.log())) > 0;
}

} // namespace rating
