#pragma once

// The rating run: prices the outgoing calls of a period by their dialling code,
// the day or night tariff, weekends and holidays and the code's cost formula.

#include "administration/rating/core/codelookup.h"
#include "administration/rating/core/ratingjob.h"
#include "shared/core/userright.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class Database;

namespace rating {

// The key of the organisation selector's first item "<ВСЕ>": every organisation.
inline const QString kAllOrganisationsKey = QStringLiteral("all"); // no number: never a real id

struct RatingOptions {
    QDate from, to;                            // the period, whole days
    QString orgKey = kAllOrganisationsKey;     // an organisation's id, or kAllOrganisationsKey for all
    QString orgText = QStringLiteral("<ВСЕ>"); // its name, for the status text
    // true: codes and holidays read once and prices written in batches;
    // false: the statement-by-statement path (one lookup and two updates per call).
    bool fast = true;
    // The fast path's calls per batch and how many codes one of its price statements names
    // at most (a statement with more ends there); only tests set other values, to reach
    // those ends with few calls.
    int priceBatch = 10000;
    int codesKept = 20000;
};

struct RatingResult {
    enum class Outcome { Done, NothingFound, NotAdmin, Cancelled };
    Outcome outcome = Outcome::Done;
    qint64 rows = 0;  // outgoing calls of the period
    qint64 rated = 0; // calls priced
    QString elapsed;  // "hh:mm:ss"
};

// The price of one call as the run writes it.
struct CallPrice {
    bool found = false;   // a code matched
    int holidayFlag = 0;  // isHolyday: a holiday, Saturday or Sunday
    double price = 0;     // ring_money
    double perMinute = 0; // moneyTarif (only written with a code)
    int isMobile = 0;
    QString direction;
};

// Prices one call made at t (its date and time of day) lasting seconds, with the
// matched code (nullptr when none) and whether t's date is a holiday.
CallPrice PriceCall(const CodeMatch *code, const QDateTime &t, bool holiday, qint64 seconds);

// The calls a rating of the period [from, to] (whole days) reads, from "from" on:
// " from ats_phone ph where" the outgoing calls of the period, of organisation key
// unless it is kAllOrganisationsKey. The period is a range on ats_DateTime itself, so its index serves.
QString RatingCallsFrom(const QDate &from, const QDate &to, const QString &key);

// The parts a rating of the period [from, to] (whole days) reads and writes one after
// the other, as conditions on ats_phone ph. When the period holds every dated call
// (found at the ends of the date index): ranges of calls ids over the whole table, read
// along the primary key. Otherwise ranges of ats_DateTime of about calls calls each (more
// where calls share one second), which the date index finds; their bounds come from
// that index alone. Never empty.
QStringList RatingParts(Database &db, const QDate &from, const QDate &to, qint64 calls = 10000);

// Runs the rating. Raises AppError: a failure before pricing (already logged by the
// statement routines), "Ошибка № 5000 " + message for a failure while pricing (the
// calls priced before it keep their values), JobBusyError when an import runs on
// this connection, and for a period or organisation key that cannot be used. Anybody
// but an administrator gets the outcome NotAdmin, before anything is read or changed.
// Only calls of the period are read and written, part by part (RatingParts), each
// statement bounded through an index.
RatingResult RunRating(Database &db, UserRight right, const RatingOptions &options, const JobHooks &hooks = {});

} // namespace rating
