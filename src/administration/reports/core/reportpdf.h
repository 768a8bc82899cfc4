#pragma once

// A prepared report as a PDF document: vector text with the fonts embedded (Cyrillic
// stays selectable and searchable), frames, fills and pictures; every page in its own
// size and orientation.

#include "administration/reports/core/reportpage.h"

#include <QString>

namespace reports {

// The document's title and creator fields.
QString PdfTitle();
QString PdfCreator();

// Writes `report` to `path` (replaced when it exists). Raises AppError (FileIo) when the
// file cannot be written; a half-written file is removed.
void WritePdf(const PreparedReport &report, const QString &path);

} // namespace reports
