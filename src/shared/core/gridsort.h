#pragma once

#include <QList>
#include <QString>

// Re-sorting a grid's query by the sort marks set on its column titles.
// GUI-free: the text rewriting is reachable without a screen.

struct SortMark {
    QString fieldName;
    bool descending = false; // the title shows the up marker
};

// Position of the first top-level keyword (whole word, outside quotes, comments and
// parentheses, any case) in sql; -1 when absent. "order" is only taken when "by" follows.
qsizetype FindTopLevelKeyword(const QString &sql, const QString &keyword);

// sql without its ORDER BY clause and its LIMIT clause (and everything after them).
QString StripOrderAndLimit(const QString &sql);

// The query text for the given sort marks, in marking order: the text trimmed and cut
// before its ORDER BY, a line "order by <field> asc|desc, ..." when there are marks,
// then the LIMIT clause the text had, on a line of its own.
QString BuildSortedSql(const QString &sql, const QList<SortMark> &marks);
