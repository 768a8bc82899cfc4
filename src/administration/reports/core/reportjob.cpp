#include "administration/reports/core/reportjob.h"

#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/exporttable.h"

#include <QSqlQuery>

#include <climits>

namespace reports {

QString TemplatePath(const QString &templateName)
{
    return apphome::FindShippedFile(kTemplateFolder + QLatin1Char('/') + templateName);
}

QString OwnTemplatePath(const QString &templateName)
{
    return GetAppDir() + kTemplateFolder + QLatin1Char('/') + templateName;
}

std::shared_ptr<const Template> LoadReportTemplate(const QString &templateName)
{
    return std::make_shared<const Template>(LoadTemplate(TemplatePath(templateName)));
}

std::unique_ptr<RowSource> OpenReportRows(Database &db, const QString &sql)
{
    QSqlQuery query = db.newQuery();
    db.OpenSql(query, sql, true);
    return std::make_unique<QueryRowSource>(std::move(query));
}

std::unique_ptr<RowSource> RowSample::source() const
{
    return std::make_unique<VectorRowSource>(columns, rows);
}

RowSample ReadRows(RowSource &rows, int maxRows)
{
    RowSample sample;
    sample.columns = rows.columnNames();
    const int width = int(sample.columns.size());
    while (int(sample.rows.size()) < maxRows && rows.next()) {
        std::vector<QVariant> row;
        row.reserve(size_t(width));
        for (int c = 0; c < width; ++c)
            row.push_back(rows.value(c));
        sample.rows.push_back(std::move(row));
    }
    return sample;
}

ReportJob StartReport(std::shared_ptr<const Template> report, std::unique_ptr<RowSource> rows,
                      ReportVariables variables, LogFile log, int pages)
{
    ReportJob job;
    job.producer = MakePageProducer(std::move(report), std::move(rows), std::move(variables), std::move(log), pages);
    if (!job.producer(job.firstPages))
        job.producer = {};
    return job;
}

ReportJob PrepareReport(Database &db, const QString &templateName, const QString &sql, ReportVariables variables,
                        LogFile log)
{
    auto report = LoadReportTemplate(templateName);
    return StartReport(std::move(report), OpenReportRows(db, sql), std::move(variables), std::move(log));
}

qint64 WriteRowsXlsx(RowSource &rows, const QString &path)
{
    const RowSample all = ReadRows(rows, INT_MAX);
    ExportTable table;
    table.headers = all.columns;
    table.rowCount = int(all.rows.size());
    table.value = [&all](int row, int column) { return all.rows[size_t(row)][size_t(column)]; };
    ExportXlsx(table, path);
    return qint64(all.rows.size());
}

void ExportQueryXlsx(Database &db, const QString &sql, const QString &path)
{
    WriteRowsXlsx(*OpenReportRows(db, sql), path);
}

} // namespace reports
