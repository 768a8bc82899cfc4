#include "administration/reports/window/reportprinting.h"

#include "administration/reports/core/reportrender.h"
#include "shared/core/apperror.h"

#include <QPainter>
#include <QPrinter>

namespace reports {

void PrintReport(QPrinter &printer, const PreparedReport &report, const QList<int> &pageIndexes)
{
    QList<int> pages;
    for (int i : pageIndexes)
        if (i >= 0 && std::size_t(i) < report.pages.size())
            pages << i;
    if (pages.isEmpty())
        return;
    printer.setFullPage(true);
    printer.setPageLayout(PageLayoutOf(report.pages[pages.front()]));
    QPainter painter;
    if (!painter.begin(&printer))
        throw AppError(QStringLiteral("Не удалось начать печать на принтере \"%1\"").arg(printer.printerName()),
                       ErrorKind::Other);
    PictureCache pictures;
    RenderOptions options;
    options.pictures = &pictures;
    for (qsizetype k = 0; k < pages.size(); ++k) {
        if (k > 0) {
            printer.setPageLayout(PageLayoutOf(report.pages[pages[k]]));
            printer.newPage();
        }
        painter.save();
        ScaleToMillimetres(painter, printer);
        RenderPage(painter, report, pages[k], options);
        painter.restore();
    }
    painter.end();
}

} // namespace reports
