#pragma once

#include <QString>

#include <optional>

// The rules every reference book (lines, templates, and the tariff, zone, black list,
// holiday, directory and warehouse books) follows, whatever its table. GUI-free.
namespace referencebook {

// What a book's buttons do; the numbers are the buttons' and the grid's tags.
enum class BookAction { Add = 100, Delete = 101, Edit = 102 };

// The action of a tag; none for any other number.
std::optional<BookAction> BookActionOfTag(int tag);
constexpr int TagOf(BookAction action)
{
    return int(action);
}
// Delete and edit work on the current row and do nothing without one; add needs none.
bool NeedsCurrentRow(BookAction action);

// Where the list stands after it was opened again and the changed key is no longer in it.
enum class MissingRow { Keep, First, Last };
// The row to make current after reopening: foundRow (the changed key's row, -1 when
// missing) or, when missing, the one whenMissing names; -1 leaves the current row alone.
int RowToShow(int foundRow, int rowCount, MissingRow whenMissing);

// The counter label "row/rows ": the current row counted from 1 (currentRow from 0,
// -1 for none; 0 is shown without a row) and the number of rows.
QString RowCounterText(int currentRow, int rowCount);

} // namespace referencebook
