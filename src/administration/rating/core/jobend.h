#pragma once

// What the program does when an import of new calls or a rating run ends (the alerts
// on the calls): one handler for the process, set by the program at its start, so that
// the window, its timer and the command line all reach it through the jobs themselves.

#include "administration/rating/core/ratingjob.h"

#include <QDate>

#include <functional>

class Database;

namespace rating {

// An import (the calls it wrote are the new ones of the table) or a rating of the
// calls of [from, to].
struct JobEnd {
    RatingJobKind kind = RatingJobKind::Import;
    QDate from, to; // the rating's period
};

using JobEndHandler = std::function<void(Database &db, const JobEnd &end)>;

// Sets the handler (an empty one: nothing runs at the end of a job).
void SetJobEndHandler(JobEndHandler handler);

// Runs the handler, if any, on db. What it raises is logged to db's log and goes no
// further: a job's own outcome never depends on it.
void NotifyJobEnd(Database &db, const JobEnd &end) noexcept;

} // namespace rating
