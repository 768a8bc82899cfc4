// The page loop of printing: which pages in which order, copies, each page's own
// orientation and size.
#include "administration/reports/core/printing.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// The pages carry a size and no items, which is enough here because the drawing is left to the
// callback given to PrintPages.
PreparedReport reportOf(const std::vector<QSizeF> &sizes)
{
    PreparedReport r;
    for (const QSizeF &s : sizes) {
        Page p;
        p.sizeMm = s;
        r.pages.push_back(p);
    }
    return r;
}

// What the callback sees on the device at the moment it is asked to draw a page.
struct Printed {
    int page;
    QPageLayout::Orientation orientation;
    QSizeF sizeMm;
};

} // namespace

TEST(PageIndexes, AllPagesOrTheChosenOnesWithinTheReport)
{
    const PreparedReport report = reportOf({{210, 297}, {210, 297}, {210, 297}});
    EXPECT_EQ(PageIndexes(report, {}), (QList<int>{0, 1, 2}));
    PrintOptions chosen;
    chosen.pages = {3, 1, 9, 0};
    // The options count pages from 1 and the result from 0, in the order asked for: 3 becomes 2, 1
    // becomes 0, while 9 and 0 lie outside 1 to 3 and drop out.
    EXPECT_EQ(PageIndexes(report, chosen), (QList<int>{2, 0}));
}

TEST(PrintPages, SendsEveryCopyCompleteWithEachPagesOwnLayout)
{
    const PreparedReport report = reportOf({{297, 210}, {210, 297}, {148, 210}});
    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath(QStringLiteral("out.pdf")));
    std::vector<Printed> printed;
    const int sent = PrintPages(pdf, report, {0, 2}, 2, [&](QPainter &painter, int page) {
        auto *device = dynamic_cast<QPagedPaintDevice *>(painter.device());
        // A fatal assertion leaves just the lambda, not the test; the size check after the call
        // catches an entry that was then not recorded.
        ASSERT_NE(device, nullptr);
        const QPageLayout layout = device->pageLayout();
        printed.push_back({page, layout.orientation(), layout.fullRect(QPageLayout::Millimeter).size()});
        EXPECT_EQ(layout.margins(), QMarginsF(0, 0, 0, 0));
        painter.drawLine(0, 0, 100, 100);
    });
    EXPECT_EQ(sent, 4);
    ASSERT_EQ(printed.size(), 4u);
    // Copies are collated: two pages in two copies go out as 0, 2, 0, 2 and not 0, 0, 2, 2.
    const int order[] = {0, 2, 0, 2};
    for (size_t i = 0; i < printed.size(); ++i) {
        EXPECT_EQ(printed[i].page, order[i]);
        const QSizeF expected = report.pages[size_t(order[i])].sizeMm;
        // Page sizes can be rounded to whole points, about 0.35 mm each, hence the half millimetre
        // of tolerance.
        EXPECT_NEAR(printed[i].sizeMm.width(), expected.width(), 0.5) << i;
        EXPECT_NEAR(printed[i].sizeMm.height(), expected.height(), 0.5) << i;
        EXPECT_EQ(printed[i].orientation, order[i] == 0 ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
}

TEST(PrintPages, NothingToPrintSendsNothing)
{
    const PreparedReport report = reportOf({{210, 297}});
    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath(QStringLiteral("out.pdf")));
    int calls = 0;
    const auto count = [&](QPainter &, int) { ++calls; };
    EXPECT_EQ(PrintPages(pdf, report, {}, 1, count), 0);
    // In a report of one page only index 0 exists, so 5 and -1 are passed over without a call.
    EXPECT_EQ(PrintPages(pdf, report, {5, -1}, 1, count), 0);
    EXPECT_EQ(PrintPages(pdf, report, {0}, 0, count), 0);
    EXPECT_EQ(calls, 0);
}
