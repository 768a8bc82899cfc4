#include "administration/app/reportoutput.h"

#include "administration/browsing/core/calllist.h"
#include "administration/reports/core/reportfile.h"
#include "administration/reports/core/reportjob.h"
#include "administration/reports/core/reportlayout.h"
#include "administration/reports/core/reporttemplate.h"
#include "administration/reports/core/rowsource.h"
#include "shared/core/apphome.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/exporttable.h"
#include "shared/core/sqltext.h"

#include <QFileInfo>
#include <QSqlQuery>

#include <vector>

namespace talvora {

namespace {

ReportFileResult writeWorkbook(reports::RowSource &rows, const QString &path)
{
    ReportFileResult result;
    result.file = XlsxFileName(path);
    result.rows = reports::WriteRowsXlsx(rows, result.file);
    return result;
}

} // namespace

std::optional<ReportFileType> ReportFileTypeOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return ReportFileType::Pdf;
    if (suffix == QLatin1String("frp"))
        return ReportFileType::Frp;
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls"))
        return ReportFileType::Xlsx;
    return std::nullopt;
}

QString ReportTemplatePath(const QString &name)
{
    if (name.contains(QLatin1Char('/')))
        return name;
    return reports::TemplatePath(name);
}

QString CallListReportQuery(const QDate &from, const QDate &to, const QString &orgKey)
{
    return browsing::CallListSelect() + QStringLiteral(" where date(ph.ats_DateTime) between ") + SqlDate(from) +
           QStringLiteral(" and ") + SqlDate(to) + QStringLiteral(" ") + browsing::DateRangeCondition(from, to) +
           QStringLiteral("and trim(ph.IncomingMark) = \"\" ") + browsing::OrgCondition(orgKey) +
           QStringLiteral(" order by ph.ats_DateTime, ph.id_phone");
}

ReportFileResult WriteReportFile(Database &db, const reports::Template &report, const QString &sql,
                                 const reports::ReportVariables &variables, ReportFileType type, const QString &path,
                                 const LogFile &log)
{
    if (type == ReportFileType::Xlsx)
        return writeWorkbook(*reports::OpenStoredRows(db, sql), path);
    ReportFileResult result;
    result.file = path;
    if (type == ReportFileType::Pdf) {
        // Written page by page as the layout goes: a year of calls takes the memory of a
        // few pages.
        const reports::StreamedReport written = reports::WriteQueryReportPdf(db, report, sql, variables, log, path);
        result.pages = written.pages;
        result.rows = written.rows;
        return result;
    }
    // A saved report is read back whole by the viewer: it is prepared whole too.
    reports::CountingRowSource rows(reports::OpenReportRows(db, sql));
    const reports::PreparedReport prepared = reports::LayOutReport(report, rows, variables, log);
    reports::SavePreparedReport(prepared, path);
    result.pages = int(prepared.pages.size());
    result.rows = *rows.counter();
    return result;
}

} // namespace talvora
