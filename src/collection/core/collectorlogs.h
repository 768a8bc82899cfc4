#pragma once

#include "shared/core/applog.h"

#include <QString>

namespace collection {

// The collector's log files in the program folder.
struct CollectorLogs {
    explicit CollectorLogs(const QString &folder = {});

    QString folder;
    LogFile smdr;        // program events and errors
    LogFile comPort;     // every complete serial line
    LogFile atsLog;      // every non-blank block of TCP data
    LogFile real;        // every accepted TCP line
    LogFile trash;       // every refused TCP block
    LogFile cdr;         // serial lines whose handling failed
    LogFile ring;        // ring signals of the serial port
    LogFile validStr;    // every stored line
    LogFile notInserted; // every line refused as a duplicate

    // Deletes validStr.log, smdr.log, ComPort.log, atsLog.log and trash.log when larger
    // than 512000 bytes; a file that cannot be examined or deleted is passed over.
    void cutLargeLogs() const;
};

} // namespace collection
