/*
 * Checks the preview window and printing with an artificial report of 20 pages. FirstPage() gives
 * page 1 and Producer adds the rest in small steps, as a real layout would; WholeReport() runs the
 * same producer to its end, so its result also serves as the expected value for a report that the
 * preview completed by itself. Page indexes in the window are counted from 0, while MakePage() and
 * the print options count from 1.
 */
#include "administration/reports/core/reportfile.h"
#include "administration/reports/window/pageview.h"
#include "administration/reports/window/reportpreview.h"
#include "administration/reports/window/reportprinter.h"
#include "support/messagerecorder.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Page n (1-based) holds "Страница n", a black box in its top-left corner and, on some
// pages, a name to find.
Page MakePage(int n)
{
    Page page;
    // Pages 5, 10, 15 and 20 are landscape, the others portrait, so the widths differ within one
    // report.
    page.sizeMm = n % 5 == 0 ? QSizeF(297, 210) : QSizeF(210, 297);
    page.texts << QStringLiteral("Страница %1 из ").arg(n) + kPageCountMark;
    if (n == 3 || n == 12)
        page.texts << QStringLiteral("Сотрудник Сидоров");
    if (n == 7)
        page.texts << QStringLiteral("Сотрудник Петров");
    PageItem box;
    box.rect = QRectF(10, 10, 60, 40);
    box.fill = Qt::black;
    page.items.push_back(box);
    // The box is item 0, so text t is item t + 1. On page 7 the name is text 1 and therefore item
    // 2, which the search test relies on. The text rectangles start at 60 mm, below the box that
    // ends at 50.
    for (int t = 0; t < page.texts.size(); ++t) {
        PageItem text;
        text.kind = PageItem::Kind::Text;
        text.rect = QRectF(10, 60 + 10 * t, 150, 8);
        text.text = t;
        // An index into the report's styles; FirstPage() adds the single style that makes 0 valid.
        text.style = 0;
        page.items.push_back(text);
    }
    return page;
}

PreparedReport FirstPage()
{
    PreparedReport report;
    report.title = QStringLiteral("Звонки сотрудников");
    report.styles.push_back(TextStyle{});
    report.pages.push_back(MakePage(1));
    return report;
}

// Lays out pages 2..20, two per call, counting its calls.
struct Producer {
    // A pointer, so that copies of the producer still count in the test's own variable.
    int *calls;
    bool operator()(PreparedReport &report) const
    {
        ++*calls;
        // True means more pages are to come. Starting from one page, nine calls bring the report
        // to 19, and the tenth adds only page 20 and returns false.
        for (int k = 0; k < 2 && report.pages.size() < 20; ++k)
            report.pages.push_back(MakePage(int(report.pages.size()) + 1));
        return report.pages.size() < 20;
    }
};

// Gives the event loop up to 1000 turns of at least a millisecond. The assertion leaves only this
// helper, so the test goes on after a failure.
void WaitForLayout(ReportPreview &preview)
{
    for (int i = 0; i < 1000 && preview.isLayingOut(); ++i)
        QTest::qWait(1);
    ASSERT_FALSE(preview.isLayingOut());
}

PreparedReport WholeReport()
{
    PreparedReport report = FirstPage();
    int calls = 0;
    // A new producer on each turn works because its progress is the number of pages in the report,
    // not a state of its own.
    while (Producer{&calls}(report)) {
    }
    return report;
}

} // namespace

TEST(ReportPreview, ShowsTheFirstPageWhileTheRestAreLaidOut)
{
    int calls = 0;
    ReportPreview preview(FirstPage(), Producer{&calls});
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Звонки сотрудников"));
    // Shown and painted before the event loop has run the producer once.
    preview.show();
    EXPECT_TRUE(preview.isLayingOut());
    EXPECT_EQ(preview.pageCount(), 1);
    EXPECT_EQ(preview.pageCountText(), QStringLiteral("из 1"));
    const QRect page = preview.view()->pageRect(0);
    const QImage shot = preview.view()->viewport()->grab().toImage();
    // A tenth of the width is 21 mm on this 210 mm page. Used both across and down, it falls
    // inside the box, which spans 10 to 70 by 10 to 50 mm; the centre lies below the only text.
    EXPECT_EQ(shot.pixelColor(page.topLeft() + QPoint(page.width() / 10, page.width() / 10)), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(page.center()), QColor(Qt::white));

    WaitForLayout(preview);
    EXPECT_EQ(preview.pageCount(), 20);
    // The count also shows that the producer is not called again after it has returned false.
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(preview.pageCountText(), QStringLiteral("из 20"));
}

TEST(ReportPreview, OpensInsideTheScreenWithThePageAtItsWidth)
{
    ReportPreview preview(WholeReport());
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const QRect available = preview.screen()->availableGeometry();
    // (no narrower than its tool bar)
    EXPECT_LE(preview.width(), std::max(available.width(), preview.minimumSizeHint().width()));
    EXPECT_LE(preview.height(), available.height());
    EXPECT_EQ(preview.view()->zoomMode(), PageView::ZoomMode::FitWidth);
    // Index 4 is page 5, 297 mm wide. The zoom follows the widest page, so the portrait pages come
    // out narrower than the window.
    const QRect page = preview.view()->pageRect(4); // the widest page: a landscape one
    EXPECT_NEAR(page.width(), preview.view()->viewport()->width() - 24, 2);
    // The page at the width of the window needs no horizontal scroll bar, whatever the width.
    for (int width = 700; width < 1000; width += 7) {
        preview.view()->resize(width, 500);
        EXPECT_EQ(preview.view()->horizontalScrollBar()->maximum(), 0) << width;
    }
}

TEST(ReportPreview, NavigationZoomAndClose)
{
    ReportPreview preview(WholeReport());
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    QWidget *view = preview.view();
    view->setFocus();

    // The steps run in order and each starts from the page the one before left. Going next on the
    // last page and previous on the first must stay put, and goToPage() takes an index from 0.
    const struct {
        std::function<void()> act;
        int page;
    } steps[] = {
        {[&] { preview.nextPage(); }, 1},
        {[&] { preview.lastPage(); }, 19},
        {[&] { preview.nextPage(); }, 19},
        {[&] { preview.previousPage(); }, 18},
        {[&] { preview.goToPage(9); }, 9},
        {[&] { QTest::keyClick(view, Qt::Key_PageDown); }, 10},
        {[&] { QTest::keyClick(view, Qt::Key_PageUp); }, 9},
        {[&] { QTest::keyClick(view, Qt::Key_End); }, 19},
        {[&] { QTest::keyClick(view, Qt::Key_Home); }, 0},
        {[&] { preview.previousPage(); }, 0},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].act();
        EXPECT_EQ(preview.currentPage(), steps[i].page) << "step " << i;
    }

    // Zooming keeps the page in view; + and - step through the percentages.
    preview.goToPage(6);
    // The window opens fitted to the width; the first key that zooms must also switch the mode to
    // a fixed percentage.
    const double fitWidth = preview.view()->zoomPercent();
    QTest::keyClick(view, Qt::Key_Minus);
    EXPECT_LT(preview.view()->zoomPercent(), fitWidth);
    EXPECT_EQ(preview.view()->zoomMode(), PageView::ZoomMode::Percent);
    const double smaller = preview.view()->zoomPercent();
    QTest::keyClick(view, Qt::Key_Plus);
    EXPECT_GT(preview.view()->zoomPercent(), smaller);
    EXPECT_EQ(preview.currentPage(), 6);
    // pageRect() moves with scrolling, so a small top means that page 7 still begins near the
    // upper edge after both zoom changes.
    EXPECT_LE(preview.view()->pageRect(6).top(), 20);

    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
}

TEST(ReportPreview, FindGoesToThePageOfEachOccurrence)
{
    ReportPreview preview(WholeReport());
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));

    // The lower-case query must find "Петров", so case is ignored. The pair holds the page index
    // and the item index on that page.
    ASSERT_TRUE(preview.findNext(QStringLiteral("петров")));
    EXPECT_EQ(preview.currentPage(), 6);
    EXPECT_EQ(preview.foundItem(), qMakePair(6, 2));

    // The name is on pages 3 and 12, indexes 2 and 11. Each search goes on from the last hit, so
    // the third one arrives at 11 again.
    const int pages[] = {11, 2, 11}; // from page 7 on, then round to the start
    for (int expected : pages) {
        ASSERT_TRUE(preview.findNext(QStringLiteral("Сидоров")));
        EXPECT_EQ(preview.currentPage(), expected);
    }
    // Texts are found as they are drawn: with the page count in place of its mark.
    ASSERT_TRUE(preview.findNext(QStringLiteral("Страница 20 из 20")));
    EXPECT_EQ(preview.currentPage(), 19);

    EXPECT_FALSE(preview.findNext(QStringLiteral("Кузнецов")));
    EXPECT_TRUE(preview.statusText().contains(QStringLiteral("Кузнецов")));
    // A failed search reports the missing text and leaves the reader on the page of the last hit.
    EXPECT_EQ(preview.currentPage(), 19);
}

TEST(ReportPreview, SavesEveryPageInTheChosenFormat)
{
    QTemporaryDir dir;
    int calls = 0;
    ReportPreview preview(FirstPage(), Producer{&calls});
    EXPECT_EQ(preview.saveFilters(), QStringList({QStringLiteral("Подготовленный отчет (*.frp)"),
                                                  QStringLiteral("Adobe Acrobat PDF (*.pdf)")}));

    // Saved while still laying out: the file has the whole report.
    const QString frp = dir.filePath(QStringLiteral("звонки.frp"));
    // No event loop has run yet, so the preview holds only page 1 here. saveTo() has to run the
    // producer to its end before it writes, and the reloaded file must equal the report built
    // without a window.
    ASSERT_TRUE(preview.saveTo(frp));
    EXPECT_FALSE(preview.isLayingOut());
    EXPECT_EQ(LoadPreparedReport(frp), WholeReport());

    const QString pdf = dir.filePath(QStringLiteral("звонки.pdf"));
    ASSERT_TRUE(preview.saveTo(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");

    QString exported;
    // The exporter only notes the path and writes nothing. Setting it is what adds the Excel
    // filter to the list, and the .xlsx extension is what sends saveTo() to it.
    preview.setRowsExporter([&](const QString &path) { exported = path; });
    EXPECT_EQ(preview.saveFilters().last(), QStringLiteral("Excel (*.xlsx)"));
    const QString xlsx = dir.filePath(QStringLiteral("звонки.xlsx"));
    ASSERT_TRUE(preview.saveTo(xlsx));
    EXPECT_EQ(exported, xlsx);

    // A saved report opens in the preview; a file that cannot be written or read is
    // reported and changes nothing.
    MessageRecorder boxes;
    EXPECT_FALSE(preview.saveTo(dir.filePath(QStringLiteral("нет/звонки.pdf"))));
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("нет/звонки.pdf")));
    // The PDF exists and can be read but is not a prepared report, so this is a failure of the
    // content and not of access.
    EXPECT_FALSE(preview.loadFrom(pdf));
    EXPECT_TRUE(boxes.lastText().contains(pdf));
    ReportPreview opened(PreparedReport{});
    ASSERT_TRUE(opened.loadFrom(frp));
    EXPECT_EQ(opened.pageCount(), 20);
    EXPECT_EQ(opened.windowTitle(), QStringLiteral("Звонки сотрудников"));
}

TEST(ReportPreview, PrintGoesThroughTheHookWithTheWholeReport)
{
    int calls = 0;
    ReportPreview preview(FirstPage(), Producer{&calls});
    // Starts at -1, which no real call can give, so a hook that was not called shows as a failure.
    int printedPages = -1;
    int printedCurrent = -1;
    preview.setPrintHook([&](QWidget *, const PreparedReport &report, int current) {
        printedPages = int(report.pages.size());
        printedCurrent = current;
    });
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    QTest::keyClick(preview.view(), Qt::Key_P, Qt::ControlModifier);
    // The key may arrive while pages are still being laid out; the hook must get the complete
    // report even so, with the current page as an index from 0.
    EXPECT_EQ(printedPages, 20);
    EXPECT_EQ(printedCurrent, 0);
}

TEST(PrintOnPrinter, EveryPageKeepsItsPaper)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils (pdfinfo) is not installed";
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    const PreparedReport report = WholeReport();
    PrintOptions options;
    // Page numbers count from 1 here, and page 5 is the landscape one in the middle.
    options.pages = {4, 5, 6}; // portrait, landscape, portrait
    PrintOnPrinter(printer, report, options);

    QProcess info;
    // Giving a first and last page makes pdfinfo print a size line for each page in the range
    // instead of one for the document.
    info.start(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")),
               {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("3"),
                printer.outputFileName()});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pages: +3\\n")))) << text.toStdString();
    // Sizes in points, 72 to the inch: 210 / 25.4 * 72 is about 595 and 297 / 25.4 * 72 about 842.
    const char *sizes[] = {"595 x 842", "842 x 595", "595 x 842"};
    for (int p = 1; p <= 3; ++p)
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Page +%1 size: +%2 ").arg(p).arg(sizes[p - 1]))))
            << text.toStdString();
}
