#pragma once

// One run of a report: its template from the folder shablon of the program folder, the
// rows of its query and the first pages laid out at once, the rest left to a producer
// (the preview calls it while the user looks; the command line calls it to the end).

#include "administration/reports/core/reportlayout.h"
#include "administration/reports/core/reportpage.h"
#include "administration/reports/core/reporttemplate.h"
#include "administration/reports/core/reportvariables.h"
#include "administration/reports/core/rowsource.h"
#include "shared/core/applog.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class Database;

namespace reports {

// The templates' folder of the program folder.
inline const QString kTemplateFolder = QStringLiteral("shablon");

// The path of a template file ("printGroupDeps.frf"): the program folder's own
// shablon/ when it has the file, else the shipped one (beside the executable or
// `<prefix>/share/talvora/shablon`), else the program folder's (named in the error).
QString TemplatePath(const QString &templateName);

// The path of the template in the program folder's shablon/, where the designer saves
// it: a template changed by the user wins over the shipped one from then on.
QString OwnTemplatePath(const QString &templateName);

// The template named so in the templates' folder. Throws TemplateError naming the file.
std::shared_ptr<const Template> LoadReportTemplate(const QString &templateName);

// Runs a report's query forward-only, so that the rows stream to the layout.
// Database failures are logged and raise AppError.
std::unique_ptr<RowSource> OpenReportRows(Database &db, const QString &sql);

// The rows of `sql` for a file of any length: stored first in the query's order in a
// temporary table of the connection and read back from it a page at a time (the driver
// keeps the whole of a result in memory, about 600 bytes a call); the table is dropped
// with the source. A query the server cannot store so (two columns of one name) is run
// as OpenReportRows runs it. Failures of the query are logged and raise AppError.
std::unique_ptr<RowSource> OpenStoredRows(Database &db, const QString &sql);

// The first rows of a source, kept in memory to lay out a report again and again.
struct RowSample {
    QStringList columns;
    std::vector<std::vector<QVariant>> rows;

    std::unique_ptr<RowSource> source() const;
};
RowSample ReadRows(RowSource &rows, int maxRows);

// A report whose first pages are laid out.
struct ReportJob {
    PreparedReport firstPages;
    // Lays out the rest (true while more remain); empty when the first pages were all.
    PageProducer producer;
};

// Lays out the first `pages` pages (fewer when the report is shorter) and keeps the
// template and the rows in the producer for the rest.
ReportJob StartReport(std::shared_ptr<const Template> report, std::unique_ptr<RowSource> rows,
                      ReportVariables variables, LogFile log, int pages = 10);

// The template of `templateName` filled from the rows of `sql`: TemplateError for the
// template, AppError for the query.
ReportJob PrepareReport(Database &db, const QString &templateName, const QString &sql, ReportVariables variables,
                        LogFile log);

// Opens the rows of a report from the first one; called once for each pass over them.
using RowsOpener = std::function<std::unique_ptr<RowSource>()>;

// Where a streamed report's pages go, one after another as they are laid out.
class PageSink {
public:
    virtual ~PageSink() = default;
    // A pass over the rows begins: the reports handed on from now on number their
    // styles and pictures anew.
    virtual void startPass() {}
    // The next page: page `pageIndex` of `report` (which holds only the pages of the
    // current step, and the styles and pictures laid out so far). `pageCount` is the
    // report's number of pages, or -1 while it is not known: such a page does not print it.
    virtual void page(const PreparedReport &report, int pageIndex, int pageCount) = 0;
    // The pages handed on so far are void and go again from the first. False when they
    // cannot be taken back.
    virtual bool restart() { return false; }
};

struct StreamedReport {
    int pages = 0;   // pages of the report
    qint64 rows = 0; // rows read in the last pass
};

// Lays out a report and hands its pages to `sink` in order as they are laid out, a few
// at a time, so that the memory taken is that of a few pages whatever the number of rows.
// The number of pages is known only at the end: when a page prints it ([PAGES]), the rows
// are read a second time. The first pass hands on the pages before the first that prints
// the count and lays out the rest only to count them; the second lays the report out
// again and hands on the rest with the count. Both passes must read the same rows
// (WriteQueryReportPdf reads them in one snapshot); should the second find another number
// of pages, the sink is restarted and every page goes again with the new count (three times
// at most, then AppError).
StreamedReport StreamReport(const Template &report, const RowsOpener &openRows, const ReportVariables &variables,
                            const LogFile &log, PageSink &sink);

// The report written as a PDF document at `path` in the same way (the file is replaced
// only when the whole document is written). Raises AppError.
StreamedReport WriteReportPdf(const Template &report, const RowsOpener &openRows, const ReportVariables &variables,
                              const LogFile &log, const QString &path);

// The report of the rows of `sql` written as PDF at `path`. Both passes over the rows read
// one consistent snapshot of the connection, its own read-only transaction (or, when the
// caller has one open, the caller's). Raises AppError for the query and the file.
StreamedReport WriteQueryReportPdf(Database &db, const Template &report, const QString &sql,
                                   const ReportVariables &variables, const LogFile &log, const QString &path);

// The rows of a source written to an Excel workbook at `path` (name it with
// XlsxFileName) as they are read, in constant memory. Returns the number of rows.
// Raises AppError.
qint64 WriteRowsXlsx(RowSource &rows, const QString &path);

// The rows of `sql` written to an Excel workbook at `path` (the preview's and the
// designer's "Excel (*.xlsx)"). Raises AppError.
void ExportQueryXlsx(Database &db, const QString &sql, const QString &path);

} // namespace reports
