/*
 * Sends chosen pages of a prepared report to a paged device. PageIndexes turns the dialog's
 * 1-based numbers into 0-based indexes, PrintPages walks those once per copy and calls a renderer
 * for each page, and ReportPageRenderer builds the renderer that draws the report's own content.
 */
#include "administration/reports/core/printing.h"

#include "administration/reports/core/reportrender.h"
#include "shared/core/apperror.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

#include <memory>

namespace reports {

QList<int> PageIndexes(const PreparedReport &report, const PrintOptions &options)
{
    const int count = int(report.pages.size());
    QList<int> indexes;
    if (options.pages.isEmpty()) {
        for (int i = 0; i < count; ++i)
            indexes << i;
        return indexes;
    }
    // Order and repeats are kept: 3,1,9 in a report of five pages gives 2,0.
    for (int number : options.pages)
        if (number >= 1 && number <= count)
            indexes << number - 1;
    return indexes;
}

PageRenderer ReportPageRenderer(const PreparedReport &report)
{
    // Shared because a std::function can be copied: the copies use one cache, which lives as long
    // as the last of them.
    auto pictures = std::make_shared<PictureCache>();
    return [&report, pictures](QPainter &painter, int page) {
        ScaleToMillimetres(painter, *painter.device());
        RenderOptions options;
        options.pictures = pictures.get();
        RenderPage(painter, report, page, options);
    };
}

int PrintPages(QPagedPaintDevice &device, const PreparedReport &report, const QList<int> &pages, int copies,
               const PageRenderer &render)
{
    QList<int> valid;
    for (int i : pages)
        if (i >= 0 && i < int(report.pages.size()))
            valid << i;
    if (valid.isEmpty() || copies < 1)
        return 0;

    // begin() opens the first page, so its layout has to be set before it. Later pages set theirs
    // before newPage() for the same reason.
    device.setPageLayout(PageLayoutOf(report.pages[size_t(valid.first())]));
    QPainter painter;
    if (!painter.begin(&device))
        throw AppError(QStringLiteral("Не удалось начать печать"), ErrorKind::Other);
    int sent = 0;
    for (int copy = 0; copy < copies; ++copy) {
        for (int i : valid) {
            if (sent > 0) {
                device.setPageLayout(PageLayoutOf(report.pages[size_t(i)]));
                device.newPage();
            }
            // Keeps the scaling one page applies from adding to that of the next.
            painter.save();
            if (render)
                render(painter, i);
            painter.restore();
            ++sent;
        }
    }
    painter.end();
    return sent;
}

} // namespace reports
