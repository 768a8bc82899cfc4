#pragma once

// The saved-report file (.frp): a prepared report kept as it is (styles, pictures,
// pages and their texts) to be shown, printed or exported later without its data.
// A magic header and a version, then the report compressed with zlib.

#include "administration/reports/core/reportpage.h"

#include <QString>

namespace reports {

// Writes `report` to `path` (replaced only when the whole file is written). Raises
// AppError (FileIo) when the file cannot be written.
void SavePreparedReport(const PreparedReport &report, const QString &path);

// Reads a file written by SavePreparedReport. A missing, foreign, damaged or truncated
// file raises AppError (FileIo) naming the file.
PreparedReport LoadPreparedReport(const QString &path);

} // namespace reports
