#pragma once

// A report written to a file without a window: the template filled from one query and
// saved as PDF or as a saved report (.frp), or the query's rows as an Excel workbook.

#include "administration/reports/core/reportvariables.h"

#include <QDate>
#include <QString>

#include <optional>

class Database;
class LogFile;

namespace reports {
struct Template;
}

namespace talvora {

enum class ReportFileType { Pdf, Frp, Xlsx };

// The kind of file a name asks for by its suffix (any case): .pdf, .frp, .xlsx (.xls is
// written as .xlsx, see XlsxFileName); nothing for another suffix.
std::optional<ReportFileType> ReportFileTypeOf(const QString &path);

// The template file: a bare file name is looked for in shablon/ of the program folder,
// a name with a folder is taken as it is.
QString ReportTemplatePath(const QString &name);

// The printed call list of a period: the call list's select over the outgoing calls of
// the whole days from..to, of one organisation unless the key is browsing::AllOrgKey, in time order.
// Raises AppError for an organisation key that is not a number.
QString CallListReportQuery(const QDate &from, const QDate &to, const QString &orgKey);

struct ReportFileResult {
    int pages = 0;   // pages of the report (0 for a workbook)
    qint64 rows = 0; // rows of the query
    QString file;    // the file written
};

// Runs `sql` (a statement with a result), fills `report` with its rows and `variables` and
// writes `path` as `type`; a workbook gets the rows themselves. A PDF and a workbook are
// written as the rows come, in bounded memory (a PDF whose pages print their number
// reads the rows twice, in one snapshot: reports::WriteQueryReportPdf); a saved report is
// prepared whole. Raises AppError for the query and the file.
ReportFileResult WriteReportFile(Database &db, const reports::Template &report, const QString &sql,
                                 const reports::ReportVariables &variables, ReportFileType type, const QString &path,
                                 const LogFile &log);

} // namespace talvora
