/*
 * Turns the page numbers a user typed into a sorted list of distinct pages, or into a message for
 * the user. The text is cut at commas, each part is matched, checked and expanded in turn, and the
 * first bad part ends the parse through failed(), which leaves the page list empty.
 */
#include "administration/reports/core/pageranges.h"

#include <QRegularExpression>

#include <algorithm>

namespace reports {

namespace {

PageRangeResult failed(const QString &message)
{
    PageRangeResult r;
    r.error = message;
    return r;
}

} // namespace

PageRangeResult ParsePageRanges(const QString &text, int pageCount)
{
    if (text.trimmed().isEmpty())
        return failed(QStringLiteral("Введите номера и/или диапазоны страниц, например 1,3,5-12"));

    // At most nine digits, so toInt() cannot overflow. The second capture is empty for a single
    // number.
    static const QRegularExpression part(QStringLiteral("^\\s*(\\d{1,9})\\s*(?:-\\s*(\\d{1,9})\\s*)?$"));
    QList<int> pages;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString &p : parts) {
        if (p.trimmed().isEmpty())
            continue; // "1,,3" or a trailing comma
        const QRegularExpressionMatch m = part.match(p);
        if (!m.hasMatch())
            return failed(QStringLiteral("Неверный номер или диапазон страниц: \"%1\"").arg(p.trimmed()));
        const int first = m.captured(1).toInt();
        const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        if (first > last)
            return failed(QStringLiteral("Неверный диапазон страниц: \"%1\" (первая страница больше последней)")
                              .arg(p.trimmed()));
        // Both ends are checked before the range is expanded, so 1-999999999 is refused without
        // filling the list.
        for (int n : {first, last})
            if (n < 1 || n > pageCount)
                return failed(QStringLiteral("Страницы %1 нет в отчете (страниц в отчете: %2)").arg(n).arg(pageCount));
        for (int n = first; n <= last; ++n)
            pages << n;
    }
    // Reached by text made only of commas and spaces, which passes the first check.
    if (pages.isEmpty())
        return failed(QStringLiteral("Введите номера и/или диапазоны страниц, например 1,3,5-12"));
    // unique() drops only neighbours, hence the sort: 5,1-3,2 is collected as 5,1,2,3,2 and ends
    // as 1,2,3,5.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    PageRangeResult r;
    r.pages = pages;
    return r;
}

} // namespace reports
