#include "administration/reports/core/reportjob.h"

#include "administration/reports/core/reportpdf.h"
#include "administration/reports/core/reportrender.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/exporttable.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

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
    // The limit is tested before next(), so no row past maxRows is taken from the source; with 0
    // only the column names are read.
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
    // Errors in the first pages reach the caller from here. When the producer returns false it is
    // dropped, so a job without one has nothing more to fetch.
    if (!job.producer(job.firstPages))
        job.producer = {};
    return job;
}

ReportJob PrepareReport(Database &db, const QString &templateName, const QString &sql, ReportVariables variables,
                        LogFile log)
{
    // A statement of its own, so the template is loaded before the query is opened.
    auto report = LoadReportTemplate(templateName);
    return StartReport(std::move(report), OpenReportRows(db, sql), std::move(variables), std::move(log));
}

namespace {

// Pages laid out at a time by a streamed report.
constexpr int kStreamStep = 10;
// Passes with a known page count before a streamed report gives up on rows that change.
constexpr int kCountedPasses = 3;

bool printsPageCount(const Page &page)
{
    for (const QString &text : page.texts) {
        if (text.contains(kPageCountMark))
            return true;
    }
    return false;
}

// The report's rows stored in order in a temporary table of the connection, each with its
// number, and read back from it a page at a time: the server's driver keeps the whole of a
// result in memory (about 600 bytes a call), a page of it costs a few megabytes. Both
// passes read the same stored rows.
const QString kStoredRows = QStringLiteral("tmp_report_rows");
const QString kRowNumber = QStringLiteral("report_row");
constexpr int kStoredPage = 5000;

void dropStoredRows(Database &db)
{
    if (!db.isConnected())
        return;
    QSqlQuery q = db.newQuery();
    q.exec(QStringLiteral("drop temporary table if exists ") + kStoredRows);
}

class StoredRowSource : public RowSource {
public:
    // `dropAtEnd`: the table goes with the source (rows read once).
    explicit StoredRowSource(Database &db, bool dropAtEnd = false)
        : m_db(db), m_page(db.newQuery()), m_dropAtEnd(dropAtEnd)
    {
        QSqlQuery q = m_db.newQuery();
        m_db.OpenSql(q, QStringLiteral("select * from ") + kStoredRows + QStringLiteral(" limit 0"), true);
        const QSqlRecord record = q.record();
        for (int i = 1; i < record.count(); ++i)
            m_columns << record.fieldName(i);
    }
    QStringList columnNames() const override { return m_columns; }
    bool next() override
    {
        if (m_ended)
            return false;
        if (!m_page.isActive() || !m_page.next()) {
            if (m_page.isActive() && m_inPage < kStoredPage) {
                m_ended = true;
                return false;
            }
            m_db.OpenSql(m_page,
                         QStringLiteral("select * from ") + kStoredRows + QStringLiteral(" where ") + kRowNumber +
                             QStringLiteral(">") + QString::number(m_last) + QStringLiteral(" order by ") + kRowNumber +
                             QStringLiteral(" limit ") + QString::number(kStoredPage),
                         true);
            m_inPage = 0;
            if (!m_page.next()) {
                m_ended = true;
                return false;
            }
        }
        ++m_inPage;
        m_last = m_page.value(0).toLongLong();
        return true;
    }
    QVariant value(int column) const override { return m_page.value(column + 1); }
    ~StoredRowSource() override
    {
        m_page.finish();
        if (m_dropAtEnd)
            dropStoredRows(m_db);
    }

private:
    Database &m_db;
    QSqlQuery m_page;
    bool m_dropAtEnd;
    QStringList m_columns;
    qint64 m_last = 0;
    int m_inPage = 0;
    bool m_ended = false;
};

// Stores the rows of `sql` for StoredRowSource; false (nothing logged, nothing left) when
// the server cannot take the query so (two columns of one name, a statement that is not a
// plain select).
bool storeRows(Database &db, const QString &sql)
{
    QSqlQuery q = db.newQuery();
    q.exec(QStringLiteral("drop temporary table if exists ") + kStoredRows);
    if (q.exec(QStringLiteral("create temporary table ") + kStoredRows + QStringLiteral(" (") + kRowNumber +
               QStringLiteral(" bigint not null auto_increment primary key) ") + sql))
        return true;
    q.exec(QStringLiteral("drop temporary table if exists ") + kStoredRows);
    return false;
}

} // namespace

std::unique_ptr<RowSource> OpenStoredRows(Database &db, const QString &sql)
{
    if (storeRows(db, sql))
        return std::make_unique<StoredRowSource>(db, true);
    return OpenReportRows(db, sql);
}

namespace {

class PdfSink : public PageSink {
public:
    explicit PdfSink(const QString &path) : m_path(path) { m_pdf.emplace(path); }
    void startPass() override { m_pictures.emplace(); }
    void page(const PreparedReport &report, int pageIndex, int pageCount) override
    {
        m_pdf->addPage(report, pageIndex, pageCount, *m_pictures);
    }
    bool restart() override
    {
        m_pdf.reset();
        m_pdf.emplace(m_path);
        return true;
    }
    void commit() { m_pdf->commit(); }

private:
    QString m_path;
    std::optional<PdfStream> m_pdf;
    std::optional<PictureCache> m_pictures;
};

} // namespace

StreamedReport StreamReport(const Template &report, const RowsOpener &openRows, const ReportVariables &variables,
                            const LogFile &log, PageSink &sink)
{
    int handedOn = 0; // pages the sink has, in order
    int count = -1;   // the number of pages, once a pass has counted them
    for (int pass = 0; pass <= kCountedPasses; ++pass) {
        CountingRowSource rows(openRows());
        ReportLayout layout(report, rows, variables, log);
        sink.startPass();
        PreparedReport step;
        int laidOut = 0;
        // Without a count, pages go on until one prints it; the rest wait for the next pass.
        bool handing = true;
        for (bool more = true; more;) {
            more = layout.produce(step, kStreamStep);
            for (std::size_t i = 0; i < step.pages.size(); ++i, ++laidOut) {
                if (laidOut < handedOn)
                    continue;
                if (count < 0 && (!handing || printsPageCount(step.pages[i]))) {
                    handing = false;
                    continue;
                }
                sink.page(step, int(i), count);
                ++handedOn;
            }
            step.pages.clear();
        }
        const StreamedReport result{laidOut, *rows.counter()};
        if (count < 0 && handing)
            return result; // no page prints the count: every page went on in this pass
        if (count == laidOut)
            return result;
        if (count >= 0) {
            // The rows changed between the passes: the pages handed on show a wrong count.
            if (!sink.restart())
                break;
            handedOn = 0;
        }
        count = laidOut;
    }
    throw AppError(QStringLiteral("Строки отчета менялись, пока он записывался: запустите отчет еще раз"),
                   ErrorKind::Other);
}

StreamedReport WriteReportPdf(const Template &report, const RowsOpener &openRows, const ReportVariables &variables,
                              const LogFile &log, const QString &path)
{
    PdfSink pdf(path);
    const StreamedReport result = StreamReport(report, openRows, variables, log, pdf);
    pdf.commit();
    return result;
}

StreamedReport WriteQueryReportPdf(Database &db, const Template &report, const QString &sql,
                                   const ReportVariables &variables, const LogFile &log, const QString &path)
{
    // A report of the period going on must not count the pages of one set of rows and
    // print those of another while the collector stores calls: both passes read the rows
    // stored once in a temporary table, in the query's order.
    if (storeRows(db, sql)) {
        struct DropStored {
            Database &db;
            ~DropStored() { dropStoredRows(db); }
        } drop{db};
        return WriteReportPdf(
            report, [&db] { return std::make_unique<StoredRowSource>(db); }, variables, log, path);
    }
    // A query the server does not store so runs twice, in one snapshot. A transaction of
    // the caller's (a read-only one around a typed query) is kept as it is: starting
    // another would end it.
    const bool own = db.SelectInt(QStringLiteral("select @@in_transaction")) == 0;
    if (own) {
        db.ExecSql(QStringLiteral("set transaction isolation level repeatable read"));
        db.ExecSql(QStringLiteral("start transaction with consistent snapshot, read only"));
    }
    struct EndSnapshot {
        Database &db;
        bool own;
        ~EndSnapshot()
        {
            if (!own || !db.isConnected())
                return;
            try {
                db.ExecSql(QStringLiteral("rollback"));
            } catch (const std::exception &) {
                // logged by ExecSql; the transaction ends with the connection
            }
        }
    } end{db, own};
    return WriteReportPdf(
        report, [&db, &sql] { return OpenReportRows(db, sql); }, variables, log, path);
}

qint64 WriteRowsXlsx(RowSource &rows, const QString &path)
{
    XlsxStream sheet(path, rows.columnNames());
    while (rows.next())
        sheet.addRow([&rows](int column) { return rows.value(column); });
    sheet.close();
    return sheet.rows();
}

void ExportQueryXlsx(Database &db, const QString &sql, const QString &path)
{
    WriteRowsXlsx(*OpenStoredRows(db, sql), path);
}

} // namespace reports
