#pragma once

// The import the main window's timer runs: the import of new calls and, when the
// program setting asks for it, the rating of the days those calls fall on.

#include "administration/rating/core/callimport.h"
#include "administration/rating/core/ratingrun.h"
#include "shared/core/userright.h"

#include <QDate>
#include <QString>

class Database;

namespace rating {

struct TimedImportResult {
    ImportResult import;
    // The days of the calls the import wrote (invalid when it wrote none with a date).
    QDate from, to;
    bool rated = false; // a rating ran over [from, to]
    RatingResult rating;
};

// The highest id_phone of the call table (0 when it is empty).
QString LastPhoneIdQuery();
// The first and last day of the calls written after the id: "first", "last" (NULL when none).
QString ImportedDaysQuery(qint64 afterId);

// Imports the new calls (hooks); when rateAfter and calls with a date came, rates every
// organisation's calls of their days with ratingHooks and the right of the user on whose
// behalf the import runs, as "Тарификация" does (anybody but an administrator: the
// outcome NotAdmin, nothing priced). Raises what RunImport and RunRating raise.
TimedImportResult RunTimedImport(Database &db, UserRight right, const ImportOptions &options, bool rateAfter,
                                 const JobHooks &hooks, const JobHooks &ratingHooks);

} // namespace rating
