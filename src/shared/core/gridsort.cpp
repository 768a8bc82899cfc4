/*
 * Rewrites the text of a query so that it sorts by chosen fields, using a small scanner instead of
 * an SQL parser. The scanner finds a keyword outside quotes, comments and parentheses, so the
 * clauses of a subquery stay as they are. BuildSortedSql sets the LIMIT tail aside, has
 * StripOrderAndLimit cut the old clauses, then appends the new ORDER BY and the tail.
 */
#include "shared/core/gridsort.h"

#include "shared/core/sqltext.h"

#include <QRegularExpression>

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

bool wordAt(const QString &sql, qsizetype pos, const QString &word)
{
    // At the end of sql, mid() gives a shorter text that cannot equal the word, so callers may
    // pass pos == sql.size().
    if (sql.mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    if (pos > 0 && isWordChar(sql[pos - 1]))
        return false;
    const qsizetype end = pos + word.size();
    return end >= sql.size() || !isWordChar(sql[end]);
}

QString fieldForOrderBy(const QString &name)
{
    // Names like calldate or t.calldate go into the query as they are; others, like "my field" or
    // "1st", pass through SqlIdentifier.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return plain.match(name).hasMatch() ? name : SqlIdentifier(name);
}

} // namespace

qsizetype FindTopLevelKeyword(const QString &sql, const QString &keyword)
{
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            // skip the literal or quoted name, honouring backslash escapes and doubled quotes
            qsizetype j = i + 1;
            while (j < n) {
                // A backslash is an ordinary character inside backticks, so it escapes only in the
                // two string quotes.
                if (sql[j] == QLatin1Char('\\') && c != QLatin1Char('`')) {
                    j += 2;
                    continue;
                }
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // i rests on the closing quote and the loop's ++i steps past it. An unclosed quote
            // leaves i at n or beyond, which ends the scan.
            i = j;
            continue;
        }
        if (c == QLatin1Char('#') || (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-'))) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
            continue;
        }
        if (c == QLatin1Char(')')) {
            // A stray closing parenthesis must not make depth negative, or later keywords would
            // not be seen at depth 0.
            if (depth > 0)
                --depth;
            continue;
        }
        if (depth == 0 && wordAt(sql, i, keyword)) {
            if (keyword.compare(QLatin1String("order"), Qt::CaseInsensitive) == 0) {
                qsizetype k = i + keyword.size();
                while (k < n && sql[k].isSpace())
                    ++k;
                if (!wordAt(sql, k, QStringLiteral("by")))
                    continue;
            }
            return i;
        }
    }
    return -1;
}

QString StripOrderAndLimit(const QString &sql)
{
    QString text = sql;
    const qsizetype order = FindTopLevelKeyword(text, QStringLiteral("order"));
    if (order >= 0)
        text.truncate(order);
    const qsizetype limit = FindTopLevelKeyword(text, QStringLiteral("limit"));
    if (limit >= 0)
        text.truncate(limit);
    return text.trimmed();
}

QString BuildSortedSql(const QString &sql, const QList<SortMark> &marks)
{
    QString text = sql.trimmed();
    QString limitTail;
    // The tail has to be copied before the strip below, which discards it.
    const qsizetype limit = FindTopLevelKeyword(text, QStringLiteral("limit"));
    if (limit >= 0)
        limitTail = text.mid(limit);
    text = StripOrderAndLimit(text);

    QString order;
    for (const SortMark &m : marks)
        order += fieldForOrderBy(m.fieldName) + (m.descending ? QStringLiteral(" desc, ") : QStringLiteral(" asc, "));
    // Each mark leaves a separator behind it: "a asc, b desc, " is cut to "a asc, b desc".
    const qsizetype comma = order.lastIndexOf(QLatin1Char(','));
    if (comma >= 0)
        order.truncate(comma);

    if (!order.isEmpty())
        text += QStringLiteral("\norder by ") + order;
    if (!limitTail.isEmpty())
        text += QStringLiteral("\n") + limitTail;
    return text;
}
