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

// The rows of a source written to an Excel workbook at `path` (name it with
// XlsxFileName). Returns the number of rows. Raises AppError.
qint64 WriteRowsXlsx(RowSource &rows, const QString &path);

// The rows of `sql` written to an Excel workbook at `path` (the preview's and the
// designer's "Excel (*.xlsx)"). Raises AppError.
void ExportQueryXlsx(Database &db, const QString &sql, const QString &path);

} // namespace reports
