#pragma once

// Printing a prepared report: what the print dialog chose and the page loop that
// sends the chosen pages to a paged device (a printer, a PDF writer).

#include "administration/reports/core/reportpage.h"

#include <QList>
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace reports {

// What the print dialog returns for the printer.
struct PrintOptions {
    QString printerName;
    int copies = 1;
    QList<int> pages; // 1-based page numbers in print order; empty: every page

    bool operator==(const PrintOptions &) const = default;
};

// Draws page `page` (0-based index into PreparedReport::pages) with a painter that is
// open on the device; the device's page layout is already the page's size and
// orientation, so the renderer maps millimetres to the device's resolution itself.
using PageRenderer = std::function<void(QPainter &painter, int page)>;

// The renderer of the report's pages (RenderPage in millimetres of the device, pictures
// decoded once). The report must outlive it.
PageRenderer ReportPageRenderer(const PreparedReport &report);

// The 0-based indexes of the pages options name (numbers beyond the report dropped).
QList<int> PageIndexes(const PreparedReport &report, const PrintOptions &options);

// Prints the pages (0-based indexes) `copies` times over, each copy complete before
// the next, every page in its own size and orientation without margins. Returns the
// number of pages sent; 0 when nothing was printed. Raises AppError when the device
// cannot be opened.
int PrintPages(QPagedPaintDevice &device, const PreparedReport &report, const QList<int> &pages, int copies,
               const PageRenderer &render);

} // namespace reports
