// Printing with the dialog's options on a printer object (here one that writes a PDF).
#include "administration/reports/window/reportprinter.h"

#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reports;

TEST(ReportPrinter, PrintsTheChosenPagesAsManyTimesAsAsked)
{
    PreparedReport report;
    report.title = QStringLiteral("printSotr");
    // Empty pages are enough, because the callback given below does the drawing.
    report.pages.resize(3);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);

    PrintOptions options;
    options.copies = 2;
    // Chosen from 1 and out of order: pages 3 and 1 reach the callback as indexes 2 and 0, in the
    // order given.
    options.pages = {3, 1};
    QList<int> drawn;
    const int sent = PrintOnPrinter(printer, report, options, [&](QPainter &, int page) { drawn << page; });

    EXPECT_EQ(printer.docName(), QStringLiteral("printSotr"));
    EXPECT_TRUE(printer.fullPage());
    const QList<int> once = {2, 0};
    // A printer that makes copies itself gets two pages and a copy count of 2. Otherwise the pages
    // are sent twice, 2, 0, 2, 0, as whole sets.
    if (printer.supportsMultipleCopies()) {
        EXPECT_EQ(sent, 2);
        EXPECT_EQ(drawn, once);
        EXPECT_EQ(printer.copyCount(), 2);
    } else {
        EXPECT_EQ(sent, 4);
        EXPECT_EQ(drawn, once + once);
    }
    EXPECT_GT(QFileInfo(file).size(), 0);
}
