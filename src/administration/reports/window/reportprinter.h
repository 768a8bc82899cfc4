#pragma once

#include "administration/reports/core/printing.h"

class QPrinter;
class QWidget;

namespace reports {

// Prints the report on the printer the options name (the printer object's other
// settings kept), with their copies and pages, drawn by `render` (by default the
// report's own pages, as on screen and in the PDF). Returns the pages sent; raises AppError
// when the printer cannot be opened.
int PrintOnPrinter(QPrinter &printer, const PreparedReport &report, const PrintOptions &options,
                   const PageRenderer &render = {});

// The preview's print command: the print dialog for the printer, then printing on OK.
// currentPage is 1-based. Returns the pages sent; 0 when the dialog was cancelled.
int PrintWithDialog(QPrinter &printer, const PreparedReport &report, int currentPage, const PageRenderer &render = {},
                    QWidget *parent = nullptr);

} // namespace reports
