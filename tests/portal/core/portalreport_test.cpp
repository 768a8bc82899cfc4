// The portal's downloads: the desktop's printed call list (the report engine and its
// template) and the workbook export over the portal's statement, read through the
// portal's own read-only account, hold the calls the user sees and no other.
#include "administration/reports/core/reportjob.h"
#include "administration/reports/core/reporttemplate.h"
#include "administration/reports/core/reportvariables.h"
#include "portal/core/portaldata.h"
#include "portalfixture.h"
#include "shared/core/database.h"
#include "support/testdb.h"
#include "support/zipentry.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace portal {

namespace {

// The text of a PDF's pages; empty when pdftotext is missing.
QString PdfText(const QString &path)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (program.isEmpty())
        return {};
    QProcess p;
    p.start(program,
            {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class PortalDownloads : public PortalData {};

TEST_F(PortalDownloads, PrintedListAndWorkbookHoldTheVisibleCallsOnly)
{
    Database own;
    const auto account = portalAccount(own);
    ASSERT_TRUE(own.isConnected());
    const PortalUser head = load(2);
    CallQuery q = march(CallScope::Unit);
    q.sortKey = QStringLiteral("ats_dateTime");
    q.descending = false;
    const QString sql = VisibleCallsSql(head, q);

    reports::ReportVariables variables;
    reports::initializeRepConsts(own, variables);
    for (const auto &[name, value] : DownloadVariables(own, head, q))
        variables.set(name, value);
    EXPECT_EQ(variables.value(QStringLiteral("criteria")).toString(), QStringLiteral("Департамент: Продажи"));
    const reports::Template report = reports::LoadTemplate(QStringLiteral(PBX_SOURCE_DIR "/shablon/mainGrid.frf"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("calls.pdf"));
    const reports::StreamedReport written = reports::WriteQueryReportPdf(own, report, sql, variables, own.log(), pdf);
    EXPECT_EQ(written.rows, 4);
    EXPECT_EQ(written.pages, 1);
    const QString text = PdfText(pdf);
    if (!text.isEmpty()) {
        EXPECT_TRUE(text.contains(QStringLiteral("Список звонков за период с 01.03.2026 по 31.03.2026")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Начальник")));
        EXPECT_TRUE(text.contains(QStringLiteral("Заведующая")));
        EXPECT_TRUE(text.contains(QStringLiteral("Итого: звонков 4")));
        EXPECT_FALSE(text.contains(QStringLiteral("Кладовщик")));
        EXPECT_FALSE(text.contains(QStringLiteral("84990001122")));
    }

    const QString xlsx = dir.filePath(QStringLiteral("calls.xlsx"));
    reports::ExportQueryXlsx(own, sql, xlsx);
    const QString sheet = QString::fromUtf8(ZipEntry(xlsx, "xl/worksheets/sheet1.xml"));
    const QString strings = QString::fromUtf8(ZipEntry(xlsx, "xl/sharedStrings.xml")) + sheet;
    EXPECT_TRUE(strings.contains(QStringLiteral("Начальник")));
    EXPECT_FALSE(strings.contains(QStringLiteral("Кладовщик")));
    EXPECT_FALSE(strings.contains(QStringLiteral("84990001122")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("r=\"A5\""))); // the header and four calls
    EXPECT_FALSE(sheet.contains(QStringLiteral("r=\"A6\"")));

    // An employee's download: his calls, whatever number he looks for.
    CallQuery mine = march(CallScope::Own);
    mine.number = QStringLiteral("84990001122");
    const QString pdf2 = dir.filePath(QStringLiteral("mine.pdf"));
    EXPECT_EQ(
        reports::WriteQueryReportPdf(own, report, VisibleCallsSql(load(4), mine), variables, own.log(), pdf2).rows, 0);
    const auto vars = DownloadVariables(own, load(4), mine);
    EXPECT_EQ(vars[2].second.toString(), QStringLiteral("Сотрудник: Сотрудник; номер содержит 84990001122"));
}

} // namespace portal
