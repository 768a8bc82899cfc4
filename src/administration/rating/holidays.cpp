#include "holidays.h"

#include "database.h"
#include "sqltext.h"

bool IsHoliday(Database &db, const QDate &date)
{
    return db.SelectInt(QStringLiteral("select count(id_holiday) from holidays where data_hol=") +
                        SqlDate(date, &db.log())) > 0;
}
