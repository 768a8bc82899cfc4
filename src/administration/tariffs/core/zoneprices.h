#pragma once

#include "shared/core/userright.h"

#include <QString>

#include <functional>

class Database;

// Loading new zone prices from the text file "phoneTarifs.txt": one line per zone, the
// zone name, the main (day) price and the reduced (night) price separated by TAB.
namespace tariffs {

struct PriceLoadHooks {
    // A plain message about one line (a price not above 0); the load goes on.
    std::function<void(const QString &text)> message;
    // Lines done of all lines, after each line.
    std::function<void(int done, int total)> progress;
};

struct PriceLoadResult {
    enum class Outcome {
        Loaded,    // the file was read to its end (loaded and notLoaded tell the rest)
        NoFile,    // the file does not exist
        WrongName, // the file is not named phoneTarifs.txt
        Empty,     // the file holds no lines
        Failed,    // stopped at a line (a price that is not a number, a refused statement, ...)
    };
    Outcome outcome = Outcome::Loaded;
    int loaded = 0;
    int notLoaded = 0;
    qint64 zonesInCodes = 0; // distinct zones of the codes after the load
    QString message;         // the text to show: the summary, or why nothing or not all was loaded

    bool ok() const { return outcome == Outcome::Loaded; }
};

// The file name check: phoneTarifs.txt in any letter case, in any folder.
bool IsPriceFileName(const QString &path);
// A price text of the file: only digits, "." and "," kept, both taken as the decimal
// separator. False when the rest is empty; ok false when it is not a number.
bool ParsePrice(const QString &text, double &value, bool &isNumber);

// Loads the file: for each line the prices of the named zone's codes in every plan.
// Unknown zones are appended to folder + "not_exists.txt", loaded ones (name and id) to
// folder + "exists.txt"; both files are removed first. folder ends in '/'. Anybody but
// an administrator gets NotAdministrator before the file is read.
PriceLoadResult LoadZonePrices(Database &db, UserRight right, const QString &path, const QString &folder,
                               const PriceLoadHooks &hooks = {});

// The summary box's text.
QString PriceSummaryText(int loaded, int notLoaded, qint64 zonesInCodes);

} // namespace tariffs
