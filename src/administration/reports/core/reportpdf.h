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

// Writes `report` to `path`; a file there is replaced only when the whole document is
// written. Raises AppError (FileIo) when the file cannot be written.
void WritePdf(const PreparedReport &report, const QString &path);

} // namespace reports
