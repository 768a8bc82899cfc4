/*
 * Lays out small templates over rows in memory and checks the pages by their texts, positions and
 * shapes. Most tests share nine rows, already sorted by department and employee, because a group
 * ends where its value changes from one row to the next. Texts are read through the items that
 * point to them, which gives the order of drawing and with it the order of the bands. The page
 * sizes are chosen so that breaks can be worked out by counting 5 mm bands. The same layout is
 * also run through a page producer and must give an equal report.
 */
#include "administration/reports/core/reportlayout.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Pages of 100 x 60 mm with 5 mm margins and a 5 mm page footer: nine 5 mm bands fit.
const char *kGroupedTemplate = R"tpl(talvora-report 1
report title="Звонки по департаментам"
page size=100x60 margins=5
band title height=5
  text x=0 y=0 w=90 h=5 value="Отчёт [f_name]"
band pageheader height=5
  text x=0 y=0 w=90 h=5 value="Шапка"
band groupheader by="dp_name" height=5 repeat
  text x=0 y=0 w=90 h=5 value="Деп [dp_name]" frame=all fill=#eeeeee
band groupheader by=PE_NAME height=5
  text x=0 y=0 w=90 h=5 value="Сотр [pe_name]"
band detail height=5
  text x=0 y=0 w=90 h=5 value="[LINE]:[Ring_Money]"
band groupfooter by=pe_name height=5
  text x=0 y=0 w=90 h=5 value="Итого [pe_name]: [SUM(ring_money)] ([COUNT()])"
band groupfooter by=dp_name height=5
  text x=0 y=0 w=90 h=5 value="Итого [dp_name]: [SUM(ring_money)]" frame=tb framestyle=dash
band pagefooter height=5
  text x=0 y=0 w=90 h=5 value="Стр. [PAGE] из [PAGES]"
band summary height=5
  text x=0 y=0 w=90 h=5 value="Всего: [SUM(ring_money)] звонков [COUNT()], [MYROUNDCURR(1/0)]"
)tpl";

// Three rows of A/X, two of A/Y and four of B/Z. RING_MONEY is in capitals here and in other
// spellings in the template, so the tests also hold column names to be the same in any case.
std::unique_ptr<VectorRowSource> GroupedRows()
{
    const auto row = [](const char *dp, const char *pe, double money) {
        return std::vector<QVariant>{QString::fromUtf8(dp), QString::fromUtf8(pe), money};
    };
    return std::make_unique<VectorRowSource>(
        QStringList{QStringLiteral("dp_name"), QStringLiteral("pe_name"), QStringLiteral("RING_MONEY")},
        std::vector<std::vector<QVariant>>{row("A", "X", 1), row("A", "X", 2), row("A", "X", 3.5), row("A", "Y", 10),
                                           row("A", "Y", 20), row("B", "Z", 1), row("B", "Z", 1), row("B", "Z", 1),
                                           row("B", "Z", 1)});
}

ReportVariables Variables()
{
    ReportVariables v;
    // The template asks for [f_name]; the names of variables ignore case as well.
    v.set(QStringLiteral("F_NAME"), QStringLiteral("ООО Ромашка"));
    return v;
}

// Follows the items, not the page's text table, so the list is in drawing order and leaves out
// texts that no item uses.
QStringList TextsOf(const Page &page)
{
    QStringList out;
    for (const PageItem &item : page.items) {
        if (item.kind == PageItem::Kind::Text)
            out << page.texts.at(item.text);
    }
    return out;
}

// The pointer leads into the page's own items and is good only while the report lives. Without a
// match it is null, so a caller that uses it directly relies on the text being there.
const PageItem *TextItem(const Page &page, const QString &text)
{
    for (const PageItem &item : page.items) {
        if (item.kind == PageItem::Kind::Text && page.texts.at(item.text) == text)
            return &item;
    }
    return nullptr;
}

// Gives each test a log of its own in a temporary folder and the parsed template. The template's
// path only serves as its name, as no such file is written.
class GroupedReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        log = LogFile(dir.filePath(QStringLiteral("error.log")));
        report = ParseTemplate(QString::fromUtf8(kGroupedTemplate), dir.filePath(QStringLiteral("grouped.frf")));
    }

    QStringList logLines() const
    {
        QFile f(log.path());
        // No log file means that nothing was logged.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    // Declared first and so destroyed last, after the log that lies in it.
    QTemporaryDir dir;
    LogFile log;
    Template report;
};

} // namespace

TEST_F(GroupedReport, SubtotalsTotalsRepeatedHeadersAndPageCount)
{
    auto rows = GroupedRows();
    const PreparedReport prepared = LayOutReport(report, *rows, Variables(), log);
    // The number of pages is not known while they are laid out, so the text keeps a mark in its
    // place.
    const QString of = QStringLiteral(" из ") + kPageCountMark;
    ASSERT_EQ(prepared.pages.size(), 3u);
    EXPECT_EQ(prepared.title, QStringLiteral("Звонки по департаментам"));
    // The 50 mm between the margins less the footer leave 45 mm, nine bands: title, page header,
    // A, X, three rows, the total of X, and Y.
    EXPECT_EQ(TextsOf(prepared.pages[0]), QStringList({"Отчёт ООО Ромашка", "Шапка", "Деп A", "Сотр X", "1:1", "2:2",
                                                       "3:3.5", "Итого X: 6.5 (3)", "Сотр Y", "Стр. 1" + of}));
    // The header of A comes again because its band says repeat; that of Y does not, though its
    // rows go on here. The total of A adds both employees: 6.5 + 30 = 36.5.
    EXPECT_EQ(TextsOf(prepared.pages[1]), QStringList({"Шапка", "Деп A", "4:10", "5:20", "Итого Y: 30 (2)",
                                                       "Итого A: 36.5", "Деп B", "Сотр Z", "6:1", "Стр. 2" + of}));
    // The grand total is 6.5 + 30 + 4 = 40.5. The failed division leaves its text empty after the
    // comma and does not stop the report.
    EXPECT_EQ(TextsOf(prepared.pages[2]), QStringList({"Шапка", "Деп B", "7:1", "8:1", "9:1", "Итого Z: 4 (4)",
                                                       "Итого B: 4", "Всего: 40.5 звонков 9, ", "Стр. 3" + of}));
    // The repeated header sits under the page header; the page footer at the bottom margin.
    EXPECT_DOUBLE_EQ(TextItem(prepared.pages[1], QStringLiteral("Деп A"))->rect.top(), 10);
    // 60 mm less the margin and the footer's own 5 mm give 50, although the eight bands above it
    // already end at 45.
    EXPECT_DOUBLE_EQ(TextItem(prepared.pages[2], "Стр. 3" + of)->rect.top(), 50);
    for (const Page &page : prepared.pages)
        EXPECT_EQ(page.sizeMm, QSizeF(100, 60));
    // One style for all texts of these bands; the user function's fault is in the log.
    EXPECT_EQ(prepared.styles.size(), 1u);
    EXPECT_EQ(logLines(), QStringList({"frReport1UserFunction -> MYROUNDCURR, division by zero"}));
}

TEST_F(GroupedReport, FramesAndFillsBecomeRectanglesAndLines)
{
    auto rows = GroupedRows();
    const PreparedReport prepared = LayOutReport(report, *rows, Variables(), log);
    // The second page has a header of A repeated, one of B in its usual place and the footer of A,
    // so all the shapes looked for are on it.
    const Page &page = prepared.pages[1];
    int filledFrames = 0;
    int dashedLines = 0;
    for (const PageItem &item : page.items) {
        // The fill and the full frame share one rectangle; the pen width tells it from a fill
        // without a frame.
        if (item.kind == PageItem::Kind::Rect && item.fill == QColor(0xee, 0xee, 0xee) && item.penWidth > 0)
            ++filledFrames;
        // 2 is Qt::DashLine.
        if (item.kind == PageItem::Kind::Line && item.penStyle == 2)
            ++dashedLines;
    }
    EXPECT_EQ(filledFrames, 2); // "Деп A" repeated, "Деп B"
    EXPECT_EQ(dashedLines, 2);  // top and bottom of "Итого A"
}

TEST_F(GroupedReport, ProducerGivesTheSamePagesAFewAtATime)
{
    auto rows = GroupedRows();
    const PreparedReport whole = LayOutReport(report, *rows, Variables(), log);
    auto shared = std::make_shared<const Template>(report);
    // Takes a fresh row source, because the layout above has read the first one to its end. The
    // last argument asks for one page a call.
    PageProducer producer = MakePageProducer(shared, GroupedRows(), Variables(), log, 1);
    PreparedReport prepared;
    std::vector<size_t> counts;
    bool more = true;
    while (more) {
        // The call that adds the last page already returns false; no further, empty call is
        // needed, so the counts stop at 3.
        more = producer(prepared);
        counts.push_back(prepared.pages.size());
    }
    EXPECT_EQ(counts, (std::vector<size_t>{1, 2, 3}));
    // Equality takes in the style table too, so laying out in parts must not add the same style
    // twice.
    EXPECT_EQ(prepared, whole);
}

TEST_F(GroupedReport, NoRowsGiveOnePageWithZeroTotals)
{
    VectorRowSource rows({QStringLiteral("dp_name"), QStringLiteral("pe_name"), QStringLiteral("ring_money")}, {});
    const PreparedReport prepared = LayOutReport(report, rows, Variables(), log);
    ASSERT_EQ(prepared.pages.size(), 1u);
    // Without a row no group opens, so the group headers and footers are missing, while the title,
    // page header, summary and page footer still print.
    EXPECT_EQ(TextsOf(prepared.pages[0]), QStringList({"Отчёт ООО Ромашка", "Шапка", "Всего: 0 звонков 0, ",
                                                       "Стр. 1 из " + QString(kPageCountMark)}));
}

TEST(ReportLayout, NewPageBeforeAGroupButNotOnAnEmptyPage)
{
    const Template report =
        ParseTemplate(QStringLiteral("talvora-report 1\nband groupheader by=dp_name height=5 newpage\n"
                                     "  text x=0 y=0 w=50 h=5 value=\"[dp_name]\"\nband detail height=5\n"),
                      QStringLiteral("newpage.frf"));
    auto rows = GroupedRows();
    const PreparedReport prepared = LayOutReport(report, *rows, {}, {});
    // The first header would ask for a new page as well, but the page is still empty there. Only
    // the change from A to B breaks, hence two pages and not three.
    ASSERT_EQ(prepared.pages.size(), 2u);
    EXPECT_EQ(TextsOf(prepared.pages[0]), QStringList({"A"}));
    EXPECT_EQ(TextsOf(prepared.pages[1]), QStringList({"B"}));
}

TEST(ReportLayout, NestedKeptHeadersMoveTogetherWithTheFirstRow)
{
    // 50 mm of page: the headers of B and Z would fit in the last 10 mm, their first row not.
    const Template report = ParseTemplate(QStringLiteral("talvora-report 1\npage size=100x60 margins=5\n"
                                                         "band groupheader by=dp_name height=5 keep\n"
                                                         "  text x=0 y=0 w=50 h=5 value=\"[dp_name]\"\n"
                                                         "band groupheader by=pe_name height=5 keep\n"
                                                         "  text x=0 y=0 w=50 h=5 value=\"[pe_name]\"\n"
                                                         "band detail height=5\n"
                                                         "  text x=0 y=0 w=50 h=5 value=\"[LINE]\"\n"),
                                          QStringLiteral("keep.frf"));
    auto rows = GroupedRows();
    const PreparedReport prepared = LayOutReport(report, *rows, {}, {});
    // A, X, three rows, Y and two rows are eight bands, 40 of the 50 mm. B and Z would end exactly
    // at 50 and row 6 at 55, so all three go over.
    ASSERT_EQ(prepared.pages.size(), 2u);
    EXPECT_EQ(TextsOf(prepared.pages[0]), QStringList({"A", "X", "1", "2", "3", "Y", "4", "5"}));
    EXPECT_EQ(TextsOf(prepared.pages[1]), QStringList({"B", "Z", "6", "7", "8", "9"}));
}

TEST(ReportLayout, UnknownNamesAreLoggedOnceAndLeaveTheTextEmpty)
{
    QTemporaryDir dir;
    const LogFile log(dir.filePath(QStringLiteral("error.log")));
    // The text stands on the third line of the template, the number the log entry has to name.
    const Template report = ParseTemplate(QStringLiteral("talvora-report 1\nband detail height=5\n"
                                                         "  text x=0 y=0 w=50 h=5 value=\"[nosuch]\"\n"),
                                          QStringLiteral("bad.frf"));
    auto rows = GroupedRows();
    const PreparedReport prepared = LayOutReport(report, *rows, {}, log);
    ASSERT_EQ(prepared.pages.size(), 1u);
    // An empty result adds nothing to the page's text table.
    EXPECT_TRUE(prepared.pages[0].texts.isEmpty());
    QFile f(log.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Nine rows run into the same unknown name, yet it is logged once.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(", report bad.frf:3: unknown name \"nosuch\"")))
        << lines[0].toStdString();
}

TEST(ReportLayout, StretchingBandGrowsWithWrappedText)
{
    const Template report = ParseTemplate(QStringLiteral("talvora-report 1\nband detail height=5 stretch\n"
                                                         "  text x=0 y=0 w=30 h=5 wrap value=\"[pe_name]\"\n"),
                                          QStringLiteral("wrap.frf"));
    // 240 characters cannot fit on one line of 30 mm, so the text has to wrap.
    const QString longText = QStringLiteral("слово ").repeated(40);
    VectorRowSource rows({QStringLiteral("pe_name")}, {{longText}, {QStringLiteral("коротко")}});
    const PreparedReport prepared = LayOutReport(report, rows, {}, {});
    ASSERT_EQ(prepared.pages.size(), 1u);
    const PageItem *first = TextItem(prepared.pages[0], longText);
    const PageItem *second = TextItem(prepared.pages[0], QStringLiteral("коротко"));
    ASSERT_TRUE(first && second);
    // A loose bound, as the exact height depends on the fonts installed.
    EXPECT_GT(first->rect.height(), 20);
    // The next band starts where the grown one ends, and the growth does not carry over: the short
    // text is back at 5 mm.
    EXPECT_DOUBLE_EQ(second->rect.top(), first->rect.bottom());
    EXPECT_DOUBLE_EQ(second->rect.height(), 5);
}

TEST(ReportLayout, BarChartHasABarOfItsOwnColourPerCategory)
{
    const Template report = ParseTemplate(
        QStringLiteral("talvora-report 1\nband summary height=80\n"
                       "  chart x=0 y=0 w=150 h=80 type=bar category=\"dp_name\" value=\"1\" title=\"Звонки\"\n"),
        QStringLiteral("chart.frf"));
    auto rows = GroupedRows();
    const PreparedReport prepared = LayOutReport(report, *rows, {}, {});
    ASSERT_EQ(prepared.pages.size(), 1u);
    std::vector<QRectF> bars;
    std::vector<QColor> colours;
    for (const PageItem &item : prepared.pages[0].items) {
        // In this chart the bars are told from other shapes by having a fill.
        if (item.kind == PageItem::Kind::Rect && item.fill.isValid()) {
            bars.push_back(item.rect);
            colours.push_back(item.fill);
        }
    }
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_NE(colours[0], colours[1]);
    // The value is 1 for each row, so a bar's height counts rows. The ratio holds at any scale,
    // provided the bars start from zero.
    EXPECT_NEAR(bars[0].height() / bars[1].height(), 5.0 / 4.0, 1e-9); // 5 calls in A, 4 in B
    const QStringList texts = TextsOf(prepared.pages[0]);
    for (const char *t : {"Звонки", "A", "B", "5", "4"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
}

TEST(ReportLayout, PageSizeAndOrientationComeFromTheTemplate)
{
    QTemporaryDir dir;
    struct Case {
        const char *page;
        QSizeF size;
    };
    // The orientation wins over the order of the numbers: 297x210 as portrait turns into 210 x
    // 297. A named size without an orientation is upright.
    const Case cases[] = {{"page size=A4 orientation=landscape", {297, 210}},
                          {"page size=A4 orientation=portrait", {210, 297}},
                          {"page size=A5", {148, 210}},
                          {"page size=297x210 orientation=portrait", {210, 297}}};
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("page.frf"));
        QFile f(path);
        // All cases use one path, so the text of the case before has to be cut off.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("talvora-report 1\n") + c.page + "\nband detail height=5\n");
        // Closed first, so that LoadTemplate finds the whole text on disk.
        f.close();
        VectorRowSource rows({QStringLiteral("a")}, {{1}, {2}});
        const PreparedReport prepared = LayOutReport(LoadTemplate(path), rows, {}, {});
        ASSERT_EQ(prepared.pages.size(), 1u) << c.page;
        EXPECT_EQ(prepared.pages[0].sizeMm, c.size) << c.page;
    }
}
