#pragma once

#include <QString>

namespace collection {

// The collector without a window: runs until SIGTERM or SIGINT, logging to smdr.log
// and standard error. Returns the exit status.
int RunHeadless();

// Loads a text file of saved PBX lines and prints the counts. Non-zero exit status
// when the database could not be reached or the file could not be read.
int RunLoadFile(const QString &path);

} // namespace collection
