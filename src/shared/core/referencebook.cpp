/*
 * Stateless rules for a list of records: they turn button tags into actions, choose the row to
 * select after a reload and format the row counter. Callers pass in the row numbers and counts.
 */
#include "shared/core/referencebook.h"

namespace referencebook {

std::optional<BookAction> BookActionOfTag(int tag)
{
    for (BookAction action : {BookAction::Add, BookAction::Delete, BookAction::Edit})
        if (TagOf(action) == tag)
            return action;
    return std::nullopt;
}

bool NeedsCurrentRow(BookAction action)
{
    return action != BookAction::Add;
}

int RowToShow(int foundRow, int rowCount, MissingRow whenMissing)
{
    if (rowCount <= 0)
        return -1;
    // A row number at or past the end counts as missing, so whenMissing decides there too.
    if (foundRow >= 0 && foundRow < rowCount)
        return foundRow;
    switch (whenMissing) {
    case MissingRow::First:
        return 0;
    case MissingRow::Last:
        return rowCount - 1;
    case MissingRow::Keep:
        break;
    }
    return -1;
}

QString RowCounterText(int currentRow, int rowCount)
{
    const int shown = rowCount > 0 && currentRow >= 0 ? currentRow + 1 : 0;
    return QString::number(shown) + QLatin1Char('/') + QString::number(qMax(0, rowCount)) + QLatin1Char(' ');
}

} // namespace referencebook
