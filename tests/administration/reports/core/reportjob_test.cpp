#include "administration/reports/core/reportjob.h"
#include "administration/reports/core/reportpdf.h"
#include "administration/reports/core/reportrender.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/exporttable.h"
#include "support/testdb.h"
#include "support/zipentry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace reports {

namespace {

// Pages of 100 x 40 mm with 5 mm margins: six 5 mm detail bands fit on a page.
const char *kNamesTemplate = R"tpl(talvora-report 1
report title="Сотрудники"
page size=100x40 margins=5
band detail height=5
  text x=0 y=0 w=90 h=5 value="[name] [curr_date]"
)tpl";

// The separator keeps texts of neighbouring cells from running together into a false match.
QString AllTexts(const PreparedReport &report)
{
    QStringList texts;
    for (const Page &page : report.pages)
        texts << page.texts;
    return texts.join(QLatin1Char('|'));
}

// A fixed date, so the expected texts do not depend on the day of the run.
ReportVariables Variables()
{
    ReportVariables variables;
    variables.set(QStringLiteral("curr_date"), QStringLiteral("14.12.26"));
    return variables;
}

std::unique_ptr<VectorRowSource> NumberedRows(int count)
{
    std::vector<std::vector<QVariant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({QStringLiteral("Сотрудник %1").arg(i)});
    return std::make_unique<VectorRowSource>(QStringList{QStringLiteral("name")}, std::move(rows));
}

const QStringList kCallColumns = {QStringLiteral("ats_DateTime"), QStringLiteral("IntNumb"),
                                  QStringLiteral("pe_name"),      QStringLiteral("CallNumb"),
                                  QStringLiteral("Direction"),    QStringLiteral("SpeakTimeSec"),
                                  QStringLiteral("ring_money"),   QStringLiteral("dp_name")};

// Calls of employees in departments, in department order, as the detail reports read them:
// 30 calls an employee, 4 employees a department; every seventh name is long enough to wrap.
std::vector<std::vector<QVariant>> CallRows(int count)
{
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < count; ++i) {
        const int employee = i / 30;
        QString name = QStringLiteral("Сотрудник %1").arg(employee);
        if (employee % 7 == 3)
            name += QStringLiteral(" Константинопольский-Преображенский Александр Вениаминович");
        rows.push_back({QDateTime(QDate(2026, 11, 1), QTime(8, 0)).addSecs(i * 97), QString::number(100 + employee),
                        name, QStringLiteral("8029%1").arg(1000000 + i * 7919 % 9000000),
                        i % 3 ? QStringLiteral("Мобильный") : QStringLiteral("Минск"), qint64(30 + i * 37 % 900),
                        double(i * 13 % 5000) / 100.0, QStringLiteral("Департамент %1").arg(employee / 4)});
    }
    return rows;
}

ReportVariables CallVariables()
{
    ReportVariables v;
    v.set(QStringLiteral("f_name"), QStringLiteral("ООО «Ромашка»"));
    v.set(QStringLiteral("dataS"), QStringLiteral("01.11.2026"));
    v.set(QStringLiteral("dataPo"), QStringLiteral("30.11.2026"));
    v.set(QStringLiteral("organization"), QString());
    v.set(QStringLiteral("curr_date_time"), QStringLiteral("14.12.26 10:00"));
    v.set(QStringLiteral("summa"), 0);
    v.set(QStringLiteral("total"), 0);
    return v;
}

// Opens the rows anew for each pass, the n-th time those of `rowsOfPass(n)`.
struct CountedOpener {
    QStringList columns;
    std::function<std::vector<std::vector<QVariant>>(int pass)> rowsOfPass;
    int opened = 0;

    RowsOpener opener()
    {
        return [this] { return std::make_unique<VectorRowSource>(columns, rowsOfPass(opened++)); };
    }
};

// What a page looks like on paper: its size, and each item with its text as drawn
// (the count in place of the mark) and the style it is drawn in.
struct DrawnPage {
    Page page;
    QStringList texts;
    std::vector<TextStyle> styles;

    bool operator==(const DrawnPage &) const = default;
};

DrawnPage Drawn(const PreparedReport &report, int index, int pageCount)
{
    DrawnPage drawn;
    drawn.page = report.pages[std::size_t(index)];
    for (const PageItem &item : drawn.page.items) {
        drawn.texts << PageText(drawn.page, item, pageCount);
        drawn.styles.push_back(item.style >= 0 && std::size_t(item.style) < report.styles.size()
                                   ? report.styles[std::size_t(item.style)]
                                   : TextStyle());
    }
    return drawn;
}

class CollectingSink : public PageSink {
public:
    explicit CollectingSink(bool canRestart = true) : m_canRestart(canRestart) {}
    void startPass() override { ++passes; }
    void page(const PreparedReport &report, int pageIndex, int pageCount) override
    {
        pages.push_back(Drawn(report, pageIndex, pageCount));
        counts.push_back(pageCount);
    }
    bool restart() override
    {
        ++restarts;
        pages.clear();
        counts.clear();
        return m_canRestart;
    }

    std::vector<DrawnPage> pages;
    std::vector<int> counts;
    int passes = 0;
    int restarts = 0;

private:
    bool m_canRestart;
};

// The report laid out whole, as the preview has it, each page as drawn.
std::vector<DrawnPage> WholeReport(const Template &report, const QStringList &columns,
                                   std::vector<std::vector<QVariant>> rows)
{
    VectorRowSource source(columns, std::move(rows));
    const PreparedReport whole = LayOutReport(report, source, CallVariables(), LogFile());
    std::vector<DrawnPage> pages;
    for (int i = 0; i < int(whole.pages.size()); ++i)
        pages.push_back(Drawn(whole, i, int(whole.pages.size())));
    return pages;
}

// Runs a poppler tool; an empty result when it is not installed.
QString Poppler(const QString &tool, const QStringList &args)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return {};
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString PdfPageText(const QString &path, int page)
{
    const QString n = QString::number(page);
    return Poppler(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"), n,
                    QStringLiteral("-l"), n, path, QStringLiteral("-")});
}

// 100 x 40 mm pages; the number of pages printed only under the summary.
const char *kCountInSummaryTemplate = R"tpl(talvora-report 1
report title="Сотрудники"
page size=100x40 margins=5
band detail height=5
  text x=0 y=0 w=90 h=5 value="[name]"
band summary height=5
  text x=0 y=0 w=90 h=5 value="Всего страниц: [PAGES], строк [COUNT()]"
)tpl";

} // namespace

TEST(StreamReport, PagesEqualTheWholeReportPageByPage)
{
    const Template mainGrid = LoadTemplate(QStringLiteral(PBX_SOURCE_DIR "/shablon/mainGrid.frf"));
    const Template groupDeps = LoadTemplate(QStringLiteral(PBX_SOURCE_DIR "/shablon/printGroupDeps.frf"));
    const Template names = ParseTemplate(QString::fromUtf8(kNamesTemplate), QStringLiteral("names.frf"));
    const Template countInSummary =
        ParseTemplate(QString::fromUtf8(kCountInSummaryTemplate), QStringLiteral("summary.frf"));
    std::vector<std::vector<QVariant>> nameRows;
    for (int i = 1; i <= 40; ++i)
        nameRows.push_back({QStringLiteral("Сотрудник %1").arg(i)});
    const QStringList nameColumns = {QStringLiteral("name")};
    struct Case {
        const char *what;
        const Template &report;
        QStringList columns;
        std::vector<std::vector<QVariant>> rows;
        int passes;          // passes over the rows
        int beforeCountPass; // pages handed on in the first pass
    };
    const Case cases[] = {
        {"the call list, the count on every page", mainGrid, kCallColumns, CallRows(700), 2, 0},
        {"departments with subtotals and wrapped names", groupDeps, kCallColumns, CallRows(700), 2, 0},
        {"no rows", mainGrid, kCallColumns, {}, 2, 0},
        {"no page count: one pass", names, nameColumns, nameRows, 1, 7},
        {"the count on the last page only", countInSummary, nameColumns, nameRows, 2, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<DrawnPage> whole = WholeReport(c.report, c.columns, c.rows);
        CountedOpener rows{c.columns, [&c](int) { return c.rows; }};
        CollectingSink sink;
        const StreamedReport streamed = StreamReport(c.report, rows.opener(), CallVariables(), LogFile(), sink);
        EXPECT_EQ(streamed.pages, int(whole.size()));
        EXPECT_EQ(streamed.rows, qint64(c.rows.size()));
        EXPECT_EQ(rows.opened, c.passes);
        EXPECT_EQ(sink.passes, c.passes);
        ASSERT_EQ(sink.pages.size(), whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            EXPECT_TRUE(sink.pages[i] == whole[i])
                << "page " << i + 1 << ": " << sink.pages[i].texts.join('|').toStdString()
                << "\nwhole: " << whole[i].texts.join('|').toStdString();
            // A page that prints the count gets it; the pages before the first such one
            // went on in the first pass, before it was known.
            EXPECT_EQ(sink.counts[i], int(i) < c.beforeCountPass ? -1 : int(whole.size())) << "page " << i + 1;
        }
        EXPECT_EQ(sink.restarts, 0);
    }
    // The large cases are long enough to need several steps of the layout.
    EXPECT_GT(WholeReport(mainGrid, kCallColumns, CallRows(700)).size(), 20u);
}

TEST(StreamReport, RowsThatChangeBetweenPassesStartTheReportAgain)
{
    const Template report = LoadTemplate(QStringLiteral(PBX_SOURCE_DIR "/shablon/mainGrid.frf"));
    // The second reading has more rows (calls stored meanwhile, outside a snapshot): the
    // pages written with the first count are taken back and written again.
    CountedOpener growing{kCallColumns, [](int pass) { return CallRows(pass == 0 ? 200 : 400); }};
    CollectingSink sink;
    const StreamedReport streamed = StreamReport(report, growing.opener(), CallVariables(), LogFile(), sink);
    const std::vector<DrawnPage> whole = WholeReport(report, kCallColumns, CallRows(400));
    EXPECT_EQ(sink.restarts, 1);
    EXPECT_EQ(growing.opened, 3);
    EXPECT_EQ(streamed.pages, int(whole.size()));
    EXPECT_EQ(streamed.rows, 400);
    ASSERT_EQ(sink.pages.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_TRUE(sink.pages[i] == whole[i]) << "page " << i + 1;

    // Rows that never settle, or a sink that cannot take pages back: an error, not a
    // document whose pages count wrongly.
    CountedOpener restless{kCallColumns, [](int pass) { return CallRows(200 + 150 * pass); }};
    CollectingSink patient;
    EXPECT_THROW(StreamReport(report, restless.opener(), CallVariables(), LogFile(), patient), AppError);
    EXPECT_EQ(patient.restarts, 3);
    CountedOpener once{kCallColumns, [](int pass) { return CallRows(pass == 0 ? 200 : 400); }};
    CollectingSink stuck(false);
    EXPECT_THROW(StreamReport(report, once.opener(), CallVariables(), LogFile(), stuck), AppError);
}

TEST(WriteReportPdf, EveryPageReadsAsTheWholeReportsPdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    QTemporaryDir dir;
    const Template report = LoadTemplate(QStringLiteral(PBX_SOURCE_DIR "/shablon/printGroupDeps.frf"));
    const QString before = dir.filePath(QStringLiteral("whole.pdf"));
    VectorRowSource rows(kCallColumns, CallRows(400));
    const PreparedReport whole = LayOutReport(report, rows, CallVariables(), LogFile());
    WritePdf(whole, before);

    const QString streamedPath = dir.filePath(QStringLiteral("отчет.pdf"));
    CountedOpener opener{kCallColumns, [](int) { return CallRows(400); }};
    const StreamedReport streamed = WriteReportPdf(report, opener.opener(), CallVariables(), LogFile(), streamedPath);
    ASSERT_EQ(streamed.pages, int(whole.pages.size()));
    ASSERT_GT(streamed.pages, 5);
    for (int page = 1; page <= streamed.pages; ++page) {
        const QString text = PdfPageText(streamedPath, page);
        EXPECT_EQ(text, PdfPageText(before, page)) << "page " << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Стр. %1 из %2").arg(page).arg(streamed.pages))) << text.toStdString();
    }
    EXPECT_TRUE(PdfPageText(streamedPath, streamed.pages + 1).isEmpty());

    // A failure leaves the file that was there as it was.
    CountedOpener failing{kCallColumns, [](int pass) -> std::vector<std::vector<QVariant>> {
                              if (pass > 0)
                                  throw AppError(QStringLiteral("соединение потеряно"), ErrorKind::Other);
                              return CallRows(400);
                          }};
    EXPECT_THROW(WriteReportPdf(report, failing.opener(), CallVariables(), LogFile(), streamedPath), AppError);
    EXPECT_EQ(PdfPageText(streamedPath, 1), PdfPageText(before, 1));
}

TEST(WriteRowsXlsx, TheStreamedWorkbookHasTheCellsOfTheWholeTable)
{
    QTemporaryDir dir;
    const QStringList columns = {QStringLiteral("id"),   QStringLiteral("Имя"),   QStringLiteral("сумма"),
                                 QStringLiteral("день"), QStringLiteral("время"), QStringLiteral("длительность"),
                                 QStringLiteral("пусто")};
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back({i, QStringLiteral("Абонент \"%1\" <&>").arg(i), i * 1.25, QDate(2026, 1, 1).addDays(i % 365),
                        QDateTime(QDate(2026, 11, 1), QTime(8, 0)).addSecs(i * 61), QTime(0, 0).addSecs(i % 3600),
                        i % 2 ? QVariant() : QVariant(QString())});
    // As the workbook was written before: every row read into memory, then the table written.
    VectorRowSource held(columns, rows);
    const RowSample all = ReadRows(held, INT_MAX);
    ExportTable table;
    table.headers = all.columns;
    table.rowCount = int(all.rows.size());
    table.value = [&all](int row, int column) { return all.rows[size_t(row)][size_t(column)]; };
    const QString wholePath = dir.filePath(QStringLiteral("whole.xlsx"));
    ExportXlsx(table, wholePath);

    VectorRowSource streamed(columns, rows);
    const QString streamedPath = dir.filePath(QStringLiteral("Звонки.xlsx"));
    EXPECT_EQ(WriteRowsXlsx(streamed, streamedPath), 3000);
    const QByteArray sheet = ZipEntry(streamedPath, "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_EQ(sheet, ZipEntry(wholePath, "xl/worksheets/sheet1.xml"));
    EXPECT_EQ(ZipEntry(streamedPath, "xl/styles.xml"), ZipEntry(wholePath, "xl/styles.xml"));
    EXPECT_TRUE(sheet.contains("<c r=\"B3001\" t=\"inlineStr\"><is><t>Абонент \"2999\" &lt;&amp;&gt;</t></is></c>"))
        << sheet.right(600).toStdString();
}

TEST(ReportJob, FirstPagesAtOnceTheRestFromTheProducer)
{
    auto report = std::make_shared<const Template>(ParseTemplate(QString::fromUtf8(kNamesTemplate), "names.frf"));
    // Six rows to a page make 17 pages of 100 rows; the last argument asks for two of them now,
    // which reach row 12.
    ReportJob job = StartReport(report, NumberedRows(100), Variables(), LogFile(), 2);
    ASSERT_EQ(job.firstPages.pages.size(), 2u);
    EXPECT_TRUE(AllTexts(job.firstPages).contains(QStringLiteral("Сотрудник 1 14.12.26")));
    // The space after the number is the one in the template between name and date.
    EXPECT_FALSE(AllTexts(job.firstPages).contains(QStringLiteral("Сотрудник 100 ")));
    ASSERT_TRUE(job.producer);
    // A reference, not a copy: the producer goes on with the report that already holds the first
    // two pages.
    PreparedReport &rest = job.firstPages;
    while (job.producer(rest)) {
    }
    EXPECT_TRUE(AllTexts(rest).contains(QStringLiteral("Сотрудник 100 14.12.26")));

    // A report shorter than the first pages needs no producer.
    ReportJob small = StartReport(report, NumberedRows(3), Variables(), LogFile(), 2);
    EXPECT_EQ(small.firstPages.pages.size(), 1u);
    EXPECT_FALSE(small.producer);
}

TEST(ReportJob, ReadRowsKeepsTheFirstRowsOnly)
{
    auto rows = NumberedRows(10);
    // The limit of 4 cuts the ten rows short, and the column names come along with the sample.
    const RowSample sample = ReadRows(*rows, 4);
    EXPECT_EQ(sample.columns, QStringList{QStringLiteral("name")});
    ASSERT_EQ(sample.rows.size(), 4u);
    EXPECT_EQ(sample.rows[3][0].toString(), QStringLiteral("Сотрудник 4"));
    // The sample lays out again and again.
    for (int pass = 0; pass < 2; ++pass) {
        // Each call gives a source that starts at the first row, so reading one to its end does
        // not use up the sample.
        auto source = sample.source();
        int count = 0;
        while (source->next())
            ++count;
        EXPECT_EQ(count, 4);
    }
}

class ReportJobDb : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the database is used.
        if (IsSkipped() || HasFailure())
            return;
        // Must come before any call of TemplatePath, which builds on this folder.
        apphome::set(tdb().home());
        QDir(tdb().home()).mkpath(kTemplateFolder);
        // The log then holds only what the test itself causes.
        tdb().clearLog();
    }

    static void writeTemplate(const QString &name, const QByteArray &text)
    {
        // The file closes when the helper returns, so the text is on disk before PrepareReport
        // reads it.
        QFile file(TemplatePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

TEST_F(ReportJobDb, PreparesTheTemplateOfTheProgramFolderFromTheQuery)
{
    EXPECT_EQ(TemplatePath(QStringLiteral("names.frf")), tdb().home() + QStringLiteral("shablon/names.frf"));
    writeTemplate(QStringLiteral("names.frf"), kNamesTemplate);
    // The column takes its name from the first select, and that name must match [name] in the
    // template.
    ReportJob job =
        PrepareReport(db(), QStringLiteral("names.frf"),
                      QStringLiteral("select 'Иванов' as name union all select 'Петров'"), Variables(), db().log());
    ASSERT_EQ(job.firstPages.pages.size(), 1u);
    const QString texts = AllTexts(job.firstPages);
    EXPECT_TRUE(texts.contains(QStringLiteral("Иванов 14.12.26")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Петров 14.12.26")));
    EXPECT_EQ(job.firstPages.title, QStringLiteral("Сотрудники"));
}

TEST_F(ReportJobDb, TemplateAndQueryFailures)
{
    try {
        // The query is a valid one, so the error can only come from the template.
        PrepareReport(db(), QStringLiteral("absent.frf"), QStringLiteral("select 1"), Variables(), db().log());
        ADD_FAILURE() << "no error for a missing template";
    } catch (const TemplateError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("shablon/absent.frf"))) << e.text().toStdString();
    }

    // Now the template is there and the query is at fault; the failure must both reach the caller
    // and leave the table's name in the log.
    writeTemplate(QStringLiteral("names.frf"), kNamesTemplate);
    EXPECT_THROW(PrepareReport(db(), QStringLiteral("names.frf"), QStringLiteral("select name from no_such_table"),
                               Variables(), db().log()),
                 AppError);
    EXPECT_TRUE(tdb().logLines().join('\n').contains(QStringLiteral("no_such_table")));
}

TEST_F(ReportJobDb, APdfOfAQueryReadsItsRowsOnceInOrderAndLeavesTheCallersTransaction)
{
    // More rows than one page of the stored rows.
    db().ExecSql(QStringLiteral("create table t_names (id int primary key, name varchar(40))"));
    db().ExecSql(QStringLiteral("set session max_recursive_iterations = 100000"));
    db().ExecSql(QStringLiteral("insert into t_names with recursive n(i) as (select 1 union all select i + 1 from n "
                                "where i < 5003) select i, concat('Сотрудник ', lpad(i, 4, '0')) from n"));
    const Template report = ParseTemplate(QString::fromUtf8(kCountInSummaryTemplate), QStringLiteral("summary.frf"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("names.pdf"));
    const int pages = (5003 + 1 + 5) / 6; // six bands a page, the summary's among them
    const struct {
        const char *what;
        const char *sql;
    } cases[] = {
        {"stored in a temporary table", "select name from t_names order by id desc"},
        // Two columns of one name: the server cannot store them, the query runs twice.
        {"run twice in one snapshot", "select name, name from t_names order by id desc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString sql = QString::fromUtf8(c.sql);
        StreamedReport written = WriteQueryReportPdf(db(), report, sql, {}, db().log(), path);
        EXPECT_EQ(written.pages, pages);
        EXPECT_EQ(written.rows, 5003);
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            EXPECT_TRUE(PdfPageText(path, 1).contains(QStringLiteral("Сотрудник 5003")));
            const QString last = PdfPageText(path, pages);
            EXPECT_TRUE(last.contains(QStringLiteral("Сотрудник 0001"))) << last.toStdString();
            EXPECT_TRUE(last.contains(QStringLiteral("Всего страниц: %1, строк 5003").arg(pages)))
                << last.toStdString();
        }
        // Nothing of the report is left on the connection.
        EXPECT_EQ(db().SelectInt(QStringLiteral("select @@in_transaction")), 0);
        QSqlQuery probe = db().newQuery();
        EXPECT_FALSE(probe.exec(QStringLiteral("select 1 from tmp_report_rows")));

        // A transaction of the caller's (a read-only one around a typed query) stays open.
        db().ExecSql(QStringLiteral("start transaction read only"));
        written = WriteQueryReportPdf(db(), report, sql, {}, db().log(), path);
        EXPECT_EQ(written.pages, pages);
        EXPECT_EQ(db().SelectInt(QStringLiteral("select @@in_transaction")), 1);
        db().ExecSql(QStringLiteral("rollback"));
    }
    // A workbook of the rows gets them stored the same way, in order.
    const QString xlsx = dir.filePath(QStringLiteral("names.xlsx"));
    ExportQueryXlsx(db(), QStringLiteral("select name from t_names order by id desc"), xlsx);
    const QString sheet = QString::fromUtf8(ZipEntry(xlsx, "xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"A2\" t=\"inlineStr\"><is><t>Сотрудник 5003</t>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"A5004\" t=\"inlineStr\"><is><t>Сотрудник 0001</t>")));
    EXPECT_FALSE(sheet.contains(QStringLiteral("report_row")));
    QSqlQuery probe = db().newQuery();
    EXPECT_FALSE(probe.exec(QStringLiteral("select 1 from tmp_report_rows")));

    tdb().clearLog();
    EXPECT_THROW(
        WriteQueryReportPdf(db(), report, QStringLiteral("select name from no_such_table"), {}, db().log(), path),
        AppError);
    EXPECT_EQ(db().SelectInt(QStringLiteral("select @@in_transaction")), 0);
    // The query's failure is logged once, as any query's.
    EXPECT_EQ(tdb().logLines().filter(QStringLiteral("no_such_table")).size(), 1)
        << tdb().logLines().join('\n').toStdString();
}

} // namespace reports
