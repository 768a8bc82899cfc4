#pragma once

#include <QDate>

class Database;

namespace rating {

// Whether the date is in the holiday table (holidays.data_hol).
bool IsHoliday(Database &db, const QDate &date);

} // namespace rating
