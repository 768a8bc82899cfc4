#pragma once

#include <QList>
#include <QString>

namespace reports {

// The pages a user typed into the print dialog's number field: numbers and ranges
// separated by commas ("1,3,5-12"), spaces allowed around them.
struct PageRangeResult {
    QList<int> pages; // 1-based, ascending, each once; empty on error
    QString error;    // the message for the user; empty when the text is valid

    bool ok() const { return error.isEmpty(); }
};

// Reads the page list of a report of pageCount pages. An empty text, a part that is
// not a number or a range, a range whose first page is after its last and a page
// outside 1..pageCount are errors with a message that names the part.
PageRangeResult ParsePageRanges(const QString &text, int pageCount);

} // namespace reports
