/*
 * Runs a report from its template and rows to finished pages, first with rows held in memory, then
 * with a query on the test database. A started job holds the first pages at once and, if more
 * remain, a producer that is called until it returns false and adds the rest to the same report.
 * The database fixture points the program's home at the test folder before any template path is
 * built, since templates are looked up there.
 */
#include "administration/reports/core/reportjob.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>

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

} // namespace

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

} // namespace reports
