#pragma once

// Printing of a prepared report: every page on its own paper size and orientation,
// drawn as on screen and in the PDF.

#include "administration/reports/core/reportpage.h"

#include <QList>

class QPrinter;

namespace reports {

// Prints the pages `pageIndexes` (0-based) of `report` on `printer`, set up by the
// caller (printer, copies, output file). Raises AppError when printing cannot start.
void PrintReport(QPrinter &printer, const PreparedReport &report, const QList<int> &pageIndexes);

} // namespace reports
