#include "administration/app/reportoutput.h"

#include "administration/browsing/calllist.h"
#include "administration/reports/core/reportfile.h"
#include "administration/reports/core/reportlayout.h"
#include "administration/reports/core/reportpdf.h"
#include "administration/reports/core/reporttemplate.h"
#include "administration/reports/core/rowsource.h"
#include "shared/core/apphome.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/sqltext.h"
#include "shared/export/exporttable.h"

#include <QFileInfo>
#include <QSqlQuery>

#include <vector>

namespace talvora {

namespace {

// The rows of another source, counted as they are read.
class CountingRowSource : public reports::RowSource {
public:
    explicit CountingRowSource(reports::RowSource &rows) : m_rows(rows) {}
    QStringList columnNames() const override { return m_rows.columnNames(); }
    bool next() override
    {
        const bool more = m_rows.next();
        if (more)
            ++m_count;
        return more;
    }
    QVariant value(int column) const override { return m_rows.value(column); }
    qint64 count() const { return m_count; }

private:
    reports::RowSource &m_rows;
    qint64 m_count = 0;
};

ReportFileResult writeWorkbook(reports::RowSource &rows, const QString &path)
{
    const QStringList columns = rows.columnNames();
    std::vector<std::vector<QVariant>> cells;
    while (rows.next()) {
        std::vector<QVariant> row;
        row.reserve(size_t(columns.size()));
        for (int c = 0; c < columns.size(); ++c)
            row.push_back(rows.value(c));
        cells.push_back(std::move(row));
    }
    ExportTable table;
    table.headers = columns;
    table.rowCount = int(cells.size());
    table.value = [&cells](int row, int column) { return cells[size_t(row)][size_t(column)]; };
    ReportFileResult result;
    result.file = XlsxFileName(path);
    ExportXlsx(table, result.file);
    result.rows = qint64(cells.size());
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
    return GetAppDir() + QStringLiteral("shablon/") + name;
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
    QSqlQuery query = db.newQuery();
    db.OpenSql(query, sql, true);
    reports::QueryRowSource source(std::move(query));
    if (type == ReportFileType::Xlsx)
        return writeWorkbook(source, path);

    CountingRowSource rows(source);
    const reports::PreparedReport prepared = reports::LayOutReport(report, rows, variables, log);
    if (type == ReportFileType::Pdf)
        reports::WritePdf(prepared, path);
    else
        reports::SavePreparedReport(prepared, path);
    ReportFileResult result;
    result.pages = int(prepared.pages.size());
    result.rows = rows.count();
    result.file = path;
    return result;
}

} // namespace talvora
