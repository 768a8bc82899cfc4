#include "administration/reports/core/reportlayout.h"
#include "administration/reports/core/reportpdf.h"
#include "administration/reports/core/reporttemplate.h"
#include "administration/reports/core/reportvariables.h"
#include "administration/reports/core/rowsource.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace reports;

namespace {

// Returns the full path. The QFile is closed and flushed when it goes out of scope at the return,
// so the caller can read the file straight away.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

} // namespace

TEST(TemplateErrors, NameTheFileLineAndColumn)
{
    // Lines and columns count from 1, and 0 for both means the fault has no place in the text. The
    // message is only a fragment that the real one must contain, so the wording around it may
    // change.
    struct Case {
        const char *text;
        int line;
        int column;
        const char *message;
    };
    // The column tells what is at fault. An unknown property points at its name (colr at 25), a
    // bad value at the value after the equals sign (zero at 14), and a missing property at the
    // start of the line's first word (chart at 3). Inside an expression it is the spot where
    // parsing stopped: the quote is at 31, so the bracket that stands where an operand should be
    // is at 42. Columns are characters, not bytes, or the Cyrillic word before it would shift the
    // number.
    const Case cases[] = {
        {"", 0, 0, "not a report template"},
        {"<?xml version=\"1.0\"?>\n<report/>\n", 1, 1, "not a report template"},
        {"talvora-report 2\n", 1, 16, "version 2"},
        {"talvora-report 1\nband middle height=5\n", 2, 6, "unknown band \"middle\""},
        {"talvora-report 1\nband detail\n", 2, 1, "\"height\" is missing"},
        {"talvora-report 1\ntext x=0 y=0 w=1 h=1\n", 2, 1, "must follow a band"},
        {"talvora-report 1\nband detail height=5\n  text x=0 y=0 w=10 h=5 colr=red\n", 3, 25,
         "unknown property \"colr\""},
        {"talvora-report 1\nband detail height=5\n  text x=0 y=zero w=10 h=5\n", 3, 14, "needs a number"},
        {"talvora-report 1\nband detail height=5\n  text bolt x=0 y=0 w=10 h=5\n", 3, 8, "unknown word \"bolt\""},
        {"talvora-report 1\nband detail height=5 repeat\n", 2, 22, "unknown property \"repeat\""},
        {"talvora-report 1\nband detail height=5\n  text x=0 y=0 w=10 h=5 value=\"Итого [1 +]\"\n", 3, 42,
         "operand is missing"},
        {"talvora-report 1\nband detail height=5\n  text x=0 y=0 w=10 h=5 color=#zz0000\n", 3, 31, "not a colour"},
        {"talvora-report 1\nband detail height=5\n  text x=0 y=0 w=10 h=5 value=\"open\n", 3, 31, "not closed"},
        {"talvora-report 1\nband groupfooter by=dp_name height=5\n", 2, 21, "no group header"},
        {"talvora-report 1\npage size=B7\n", 2, 11, "page size"},
        {"talvora-report 1\nband detail height=5\nband detail height=5\n", 3, 6, "a second detail band"},
        {"talvora-report 1\nband detail height=5\n  picture x=0 y=0 w=10 h=5 file=nosuch.png\n", 3, 33,
         "cannot be read"},
        {"talvora-report 1\nband summary height=50\n  chart x=0 y=0 w=10 h=5 category=dp_name\n", 3, 3,
         "\"value\" is missing"},
    };
    for (const Case &c : cases) {
        try {
            // The text comes from the argument, so no file need exist under this path. It is the
            // name an error reports, and its folder is where the picture case looks for
            // nosuch.png.
            ParseTemplate(QString::fromUtf8(c.text), QStringLiteral("/t/shablon/test.frf"));
            // Reached only when the parser accepted the faulty text, since a refusal jumps to the
            // handler.
            ADD_FAILURE() << c.text << ": no error";
        } catch (const TemplateError &e) {
            EXPECT_EQ(e.fileName(), QStringLiteral("/t/shablon/test.frf"));
            EXPECT_EQ(e.line(), c.line) << c.text << ": " << e.what();
            EXPECT_EQ(e.column(), c.column) << c.text << ": " << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << c.text << ": " << e.what();
        }
    }
}

TEST(TemplateErrors, FilesOfOtherKindsAreRefusedByName)
{
    QTemporaryDir dir;
    // The length is given because the data contains a zero byte, at which the constructor would
    // otherwise stop after four bytes.
    QByteArray binary("FRF\x02\x00\x01\xff\xfe", 8);
    // The step of 7 has no factor in common with 256, so the low bytes run through all 256 values,
    // zero included, before they repeat.
    for (int i = 0; i < 2000; ++i)
        binary += char(i * 7);
    struct Case {
        const char *name;
        QByteArray bytes;
        int line;
        const char *message;
    };
    const Case cases[] = {
        {"binary.frf", binary, 0, "binary file"},
        {"text.frf", QByteArray("Report1 TfrReport\r\nObject Page1\r\n"), 1, "first line must be"},
        {"cp1251.frf", QByteArray("talvora-report 1\nband detail height=5\n  \xf2\xe5\xea\xf1\xf2 x=0\n"), 3,
         "unknown line \"текст\""},
    };
    for (const Case &c : cases) {
        const QString path = WriteFile(dir, QString::fromUtf8(c.name), c.bytes);
        try {
            LoadTemplate(path);
            ADD_FAILURE() << c.name;
        } catch (const TemplateError &e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.what();
            // message() holds the fault alone, while text() must open with the path so that it can
            // be understood without knowing which file was loaded.
            EXPECT_TRUE(e.text().startsWith(path)) << e.what();
        }
    }
    // A file that cannot be opened gives the same exception type, so a caller needs one handler
    // for loading and parsing.
    EXPECT_THROW(LoadTemplate(dir.filePath(QStringLiteral("missing.frf"))), TemplateError);
}

// The seven bytes are no real picture, which shows that loading keeps the content as it is and
// does not decode it. Both sources, a file beside the template and base64 text in it, must end in
// the same bytes.
TEST(Templates, PicturesAreReadFromTheTemplateFolderOrEmbedded)
{
    QTemporaryDir dir;
    WriteFile(dir, QStringLiteral("logo.png"), QByteArray("PNGDATA"));
    // The text also carries comments after the header and after a property, which the parser has
    // to skip.
    const QString path = WriteFile(dir, QStringLiteral("t.frf"),
                                   QByteArray("talvora-report 1 # comment\nband title height=20\n"
                                              "  picture x=0 y=0 w=20 h=10 file=logo.png\n"
                                              "  picture x=20 y=0 w=20 h=10 data=UE5HREFUQQ==  # the same bytes\n"));
    const Template t = LoadTemplate(path);
    // The counts are asserted because the lines below index into the lists.
    ASSERT_EQ(t.bands.size(), 1u);
    ASSERT_EQ(t.bands[0].objects.size(), 2u);
    EXPECT_EQ(t.bands[0].objects[0].picture, QByteArray("PNGDATA"));
    EXPECT_EQ(t.bands[0].objects[1].picture, QByteArray("PNGDATA"));
}

namespace {

// The columns a report's query gives and a few rows of them, with the variables that
// report sets besides the firm's; a text the pages must show proves the totals read
// the right columns.
struct ShippedReport {
    // Each row holds one value per entry of columns, in the same order. The variables are set
    // after the firm's and the dates, so an entry of the same name would replace theirs. The last
    // member is looked for in the texts of all the pages.
    const char *file;
    QStringList columns;
    std::vector<std::vector<QVariant>> rows;
    std::vector<std::pair<const char *, QVariant>> variables;
    const char *shows;
};

// A text that does not fit the pattern gives an invalid date and no error, so new rows must keep
// the exact form.
QDateTime At(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The call list: the columns of ats_phone the templates read and the joined names.
const QStringList kCallColumns{"ats_DateTime", "IntNumb",      "LineNumb",   "CallNumb", "Direction",
                               "IncomingMark", "SpeakTimeSec", "ring_money", "dp_name",  "dv_name",
                               "pe_name",      "org_name",     "division"};

std::vector<std::vector<QVariant>> CallRows()
{
    return {{At("2009-05-04 09:15:00"), "201", "3", "80291234567", "Минск", "", 3725, 12.5, "Бухгалтерия", "Расчёты",
             "Иванов И.И.", "ООО Ромашка", 1},
            {At("2009-05-04 10:00:00"), "201", "3", "84951234567", "Москва", "I", 60, 0, "Бухгалтерия", "Расчёты",
             "Иванов И.И.", "ООО Ромашка", 1},
            {At("2009-05-05 11:30:00"), "305", "4", "2223344", "Город", "", 125, 1234, "Сбыт", "Склад", "Петров П.П.",
             "ООО Ромашка", 2}};
}

const QStringList kSummaryColumns{"kol", "sum_money", "sec", "dp_name", "dv_name", "pe_name", "doljn_name"};

// The money gives 12.5 + 0.25 + 1234 = 1246.75. The two rows with the same post give 3785 + 10 =
// 3795 seconds, which is "01:03:15" in the report grouped by post.
std::vector<std::vector<QVariant>> SummaryRows()
{
    return {{2, 12.5, 3785, "Бухгалтерия", "Расчёты", "Иванов И.И.", "Бухгалтер"},
            {1, 0.25, 10, "Бухгалтерия", "Расчёты", "Сидоров С.С.", "Бухгалтер"},
            {1, 1234, 125, "Сбыт", "Склад", "Петров П.П.", "Кладовщик"}};
}

const QStringList kScladColumns{"id",     "name",  "serNo", "markaEq", "dataIn", "dataOut", "isPhone",
                                "inFrom", "color", "cost",  "nakladn", "prim",   "Typename"};

// summa and total are zero here although the reports show other totals, so a printed total cannot
// have come from these variables.
const std::vector<std::pair<const char *, QVariant>> kPeriod{
    {"organization", "ООО Ромашка"}, {"dataS", "01.05.2009"}, {"dataPo", "31.05.2009"}, {"summa", 0}, {"total", 0}};

std::vector<ShippedReport> ShippedReports()
{
    const auto chart = [](const char *file, const char *name, QVariant a, QVariant b) {
        return ShippedReport{
            file, {"kol", "summa", QString::fromLatin1(name)}, {{1, 0.5, a}, {3, 1234, b}}, kPeriod, "1 234.50"};
    };
    return {
        {"mainGrid.frf",
         kCallColumns,
         CallRows(),
         {{"organization", ""}, {"dataS", ""}, {"dataPo", ""}, {"criteria", "Отделы: Расчёты"}},
         "Список звонков. Отделы: Расчёты"},
        {"printGroupDeps.frf", kCallColumns, CallRows(), kPeriod, "01:03:05"},
        {"printGroupDiv.frf", kCallColumns, CallRows(), kPeriod, "Итого по отделу Склад"},
        {"printGroupSotr.frf", kCallColumns, CallRows(), kPeriod, "Итого по сотруднику Иванов И.И."},
        {"printLinesOne.frf", kCallColumns, CallRows(), kPeriod, "Итого по линии 4"},
        {"chartDeps.frf", kCallColumns, CallRows(), kPeriod, "Бухгалтерия"},
        {"printDep_sum.frf", kSummaryColumns, SummaryRows(), kPeriod, "1 246.75"},
        {"printDiv_sum.frf", kSummaryColumns, SummaryRows(), kPeriod, "Итого по департаменту Сбыт"},
        {"printSotr_sum.frf", kSummaryColumns, SummaryRows(), kPeriod, "Итого по сотруднику Петров П.П."},
        {"printDoljn_sum.frf", kSummaryColumns, SummaryRows(), kPeriod, "01:03:15"},
        // A sum of whole numbers may come from the server as decimal text.
        {"printSotrReg.frf",
         {"kol", "ring_money", "intNumb", "sec", "dp_name", "dv_name", "pe_name", "pDirection", "owner_ext", "grp"},
         {{2, 12.5, "201", "3785", "Бухгалтерия", "Расчёты", "Иванов И.И.", "Минск", 7, "7/"},
          {1, 3, "201", 5, "Бухгалтерия", "Расчёты", "Иванов И.И.", QVariant(), 7, "7/"},
          {1, 1234, "305", 125, "Сбыт", "Склад", QVariant(), "Город", 0, "0/305"}},
         kPeriod,
         "01:05:15"},
        {"printYearRegion.frf",
         {"month", "orderMonth", "kol", "ring_money", "sec", "pDirection"},
         {{"ЯНВАРЬ", 1, 2, 12.5, 3785, "Минск"}, {"ЯНВАРЬ", 1, 1, 3, 5, "Город"}, {"МАРТ", 3, 1, 1234, 125, "Москва"}},
         {{"organization", ""}, {"year", "2009 год"}, {"summa", 0}, {"total", 0}},
         "Итого за ЯНВАРЬ"},
        {"printMobile.frf",
         {"NameTarPlan", "direction", "CallNumb", "summa", "rings", "sec"},
         {{"Велком", "Велком", "80291234567", 12.5, 2, 3785},
          {"МТС", "МТС", "80331234567", 1234, 1, 125},
          {"МТС", "МТС (роуминг)", "80331234568", 0.25, 1, 10}},
         {{"D1", "01.05.09"}, {"D2", "31.05.09"}},
         "1 246.75"},
        {"rooms.frf",
         {"id", "room", "ext", "fio", "dojn", "ring_money", "speakTimeSec"},
         {{1, "101", "201", "Иванов И.И.", "Бухгалтер", 12.5, 3785},
          {1, "101", "202", "Сидоров С.С.", "Бухгалтер", 0.25, 10},
          {2, "205", "305", "Петров П.П.", "Кладовщик", 1234, 125}},
         {{"organization", ""}, {"total", 0}, {"dataS", "01.05.2009"}, {"dataPo", "31.05.2009"}},
         "Итого по комнате 101"},
        {"printSotr_mask.frf",
         {"dp_name", "dv_name", "pe_name", "kol", "ring_money", "Sec", "Direction", "accountCode", "mask",
          "NameTarPlan"},
         {{"Бухгалтерия", "Расчёты", "Иванов И.И.", 2, 12.5, 3785, "Минск", "0", "8017", "Белтелеком"},
          {"Бухгалтерия", "Расчёты", "Иванов И.И.", 1, 1234, 125, "?", "12", "810", "Белтелеком"}},
         {{"numbers", "8017,810"},
          {"summa", 0},
          {"total", 0},
          {"dataS", ""},
          {"dataPo", ""},
          {"organization", "ООО Ромашка"}},
         "за всё время"},
        {"printLines.frf",
         {"num_line", "phone_number", "lineDescription", "NameTarPlan", "PrimTarPlan"},
         {{"3", "2223344", "Городская", "Белтелеком", "Город"}, {"4", "2223345", "", QVariant(), QVariant()}},
         {},
         "Всего линий: 2"},
        {"printTarifs.frf",
         {"id", "mask", "pDirection", "costDay", "costNight", "costMestDay", "costMestNight", "time1_tar1",
          "time1_tar2", "time2_tar1", "time2_tar2", "formula", "isMobile", "lgotaVyh", "name"},
         {{QVariant(), "8", "Не определён", 0, 0, 0, 0, "08:00", "20:00", "20:00", "08:00", "", 0, "Нет", QVariant()},
          {3, "8017", "Минск", 0.12, 0.06, 0.01, 0.005, "08:00", "20:00", "20:00", "08:00", "cena*sec/60", 0, "Да",
           "Междугородняя"}},
         {},
         "Зона: Междугородняя"},
        {"listSotr.frf",
         {"id_people", "name", "ext", "portAts", "prim", "dp_name", "dv_name", "room"},
         {{1, "Иванов И.И.", 201, "", "", "Бухгалтерия", "Расчёты", "Приёмная"},
          {2, "Сидоров С.С.", 202, "12", "стажёр", "Бухгалтерия", "Расчёты", QVariant()},
          {3, "Петров П.П.", 305, "", "", QVariant(), QVariant(), "Склад"}},
         {},
         "Всего сотрудников: 3"},
        {"printTA.frf",
         kScladColumns,
         {{1, "Телефон", "A1", "KX-T7730", QDate(2009, 5, 4), QVariant(), 1, "Связьторг", "белый", 1234.5, "Н-12", "",
           "Системный"},
          {2, "Телефон", "A2", "KX-T7730", QDate(2009, 5, 4), QDate(2010, 1, 1), 1, "", "", 12, "", "", QVariant()}},
         {},
         "1 246.50"},
        {"printSclad.frf",
         kScladColumns,
         {{1, "Телефон", "A1", "KX-T7730", QDate(2009, 5, 4), QVariant(), 1, "Связьторг", "белый", 1234.5, "Н-12", "",
           "Системный"},
          {7, "Кабель", "", "", QVariant(), QVariant(), 0, "", "", 0, "", "10 м", QVariant()}},
         {},
         "Всего позиций: 2"},
        {"printFind.frf",
         {"fio", "ext", "id", "name", "serNo", "markaEq", "dataIn"},
         {{"Иванов И.И.", 201, 1, "Телефон", "A1", "KX-T7730", QDate(2009, 5, 4)},
          {"Иванов И.И.", 201, 7, "Кабель", "", "", QVariant()}},
         {},
         "201  Иванов И.И."},
        chart("deps_kol_gr.frf", "dp_name", "Бухгалтерия", "Сбыт"),
        chart("Div_kol_gr.frf", "dv_name", "Расчёты", "Склад"),
        chart("people_kol_gr.frf", "pe_name", "Иванов И.И.", "Петров П.П."),
        chart("ringRegion_kol.frf", "direction", "Минск", "Не определено"),
        chart("zagrLines_g.frf", "LineNumb", 3, 12),
    };
}

} // namespace

// Every shipped template parses, lays out and is drawn over rows with the columns of its report's
// query without an expression fault: a misspelt column or variable would be one.
TEST(Templates, TheShippedTemplatesLayOutOverTheirReportsColumns)
{
    // PBX_SOURCE_DIR is a string literal supplied by the build, so it joins with the folder name
    // at compile time and the test reads the templates of the source tree itself.
    const QDir shablon(QStringLiteral(PBX_SOURCE_DIR "/shablon"));
    const std::vector<ShippedReport> reports = ShippedReports();
    QStringList covered;
    QTemporaryDir dir;
    for (const ShippedReport &r : reports) {
        const QString name = QString::fromLatin1(r.file);
        covered << name;
        SCOPED_TRACE(r.file);
        // Each report gets its own log, so a fault is shown under the template that caused it. The
        // path must not exist yet, because the check at the end of the loop takes the file's
        // existence as a fault.
        const LogFile log(dir.filePath(name + QStringLiteral(".log")));
        try {
            const Template t = LoadTemplate(shablon.filePath(name));
            ReportVariables variables;
            // Each firm variable gets a value that contains its own name, so a text printed from
            // one can be traced in a failure message.
            for (const QString &firm : FirmVariableNames())
                variables.set(firm, QStringLiteral("Значение ") + firm);
            // Fixed texts take the place of the clock, which keeps the pages the same on any day.
            variables.set(QStringLiteral("curr_date"), QStringLiteral("14.12.26"));
            variables.set(QStringLiteral("curr_date_time"), QStringLiteral("14.12.26 21:50"));
            for (const auto &[variable, value] : r.variables)
                variables.set(QString::fromLatin1(variable), value);
            VectorRowSource rows(r.columns, r.rows);
            const PreparedReport prepared = LayOutReport(t, rows, variables, log);
            // A failed assertion leaves the whole test, so the remaining reports and the list
            // comparison at the end are not run in that case.
            ASSERT_FALSE(prepared.pages.empty());
            // Drawn as the preview and the PDF draw them (a page of many styles once
            // lost its current font while the renderer made the next one).
            WritePdf(prepared, dir.filePath(name + QStringLiteral(".pdf")));
            EXPECT_GT(QFileInfo(dir.filePath(name + QStringLiteral(".pdf"))).size(), 0);
            QStringList texts;
            for (const Page &page : prepared.pages)
                texts << page.texts;
            // Texts are joined with line breaks, so the expected piece must lie within a single
            // text and cannot be put together from two neighbours.
            EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(QString::fromUtf8(r.shows)))
                << r.shows << " not in:\n"
                << texts.join(QLatin1Char('\n')).toStdString();
        } catch (const TemplateError &e) {
            // A template that does not load is recorded and the loop goes on with the next one, so
            // one run reports them all.
            ADD_FAILURE() << e.what();
        }
        QFile faults(log.path());
        // The message is evaluated only when the check fails, and then opens the log and prints
        // the faults themselves.
        EXPECT_FALSE(faults.exists()) << (faults.open(QIODevice::ReadOnly) ? faults.readAll().toStdString() : "");
    }
    // A template shipped without its report's columns here is not checked: list it.
    covered.sort(Qt::CaseInsensitive);
    // Both lists are ordered without regard to case, since the file names mix capitals and small
    // letters. Joining them into one string makes a failure print both lists, and the check works
    // both ways: an unlisted template fails as well as a listed one that is gone.
    EXPECT_EQ(shablon.entryList({QStringLiteral("*.frf")}, QDir::Files, QDir::Name | QDir::IgnoreCase)
                  .join(QLatin1Char(' '))
                  .toStdString(),
              covered.join(QLatin1Char(' ')).toStdString());
}

// Groups follow keys, not names: two divisions of one name in different departments, and
// the calls of extensions bound to no employee, each extension on its own.
TEST(Templates, GroupsOfOneNameStayApart)
{
    const QDir shablon(QStringLiteral(PBX_SOURCE_DIR "/shablon"));
    QTemporaryDir dir;
    const LogFile log(dir.filePath(QStringLiteral("groups.log")));
    ReportVariables variables;
    for (const QString &firm : FirmVariableNames())
        variables.set(firm, QString());
    variables.set(QStringLiteral("curr_date"), QStringLiteral("14.12.26"));
    variables.set(QStringLiteral("curr_date_time"), QStringLiteral("14.12.26 21:50"));
    for (const auto &[variable, value] : kPeriod)
        variables.set(QString::fromLatin1(variable), value);
    const auto texts = [&](const char *file, const QStringList &columns, const std::vector<std::vector<QVariant>> &r) {
        VectorRowSource rows(columns, r);
        QStringList out;
        for (const Page &page :
             LayOutReport(LoadTemplate(shablon.filePath(QString::fromLatin1(file))), rows, variables, log).pages)
            out << page.texts;
        return out;
    };
    const QStringList divisions =
        texts("printGroupDiv.frf", kCallColumns,
              {{At("2009-05-04 09:15:00"), "201", "3", "8029", "Минск", "", 60, 1, "Продажи", "Опт", "Иванов", "", 1},
               {At("2009-05-04 10:15:00"), "305", "3", "8017", "Минск", "", 60, 2, "Склад", "Опт", "Петров", "", 2}});
    EXPECT_TRUE(divisions.contains(" Отдел: Опт (Продажи)")) << divisions.join('\n').toStdString();
    EXPECT_TRUE(divisions.contains(" Отдел: Опт (Склад)")) << divisions.join('\n').toStdString();
    EXPECT_EQ(divisions.count(" Итого по отделу Опт: звонков 1"), 2) << divisions.join('\n').toStdString();

    const QStringList regions = texts(
        "printSotrReg.frf",
        {"kol", "ring_money", "intNumb", "sec", "dp_name", "dv_name", "pe_name", "pDirection", "owner_ext", "grp"},
        {{1, 1, "203", 60, QVariant(), QVariant(), QVariant(), "Минск", 0, "0/203"},
         {2, 2, "204", 60, QVariant(), QVariant(), QVariant(), "Минск", 0, "0/204"},
         {1, 3, "201", 60, "Продажи", "Опт", "Иванов", "Минск", 7, "7/"}});
    for (const char *heading :
         {" Сотрудник не указан, внутр. 203", " Сотрудник не указан, внутр. 204", " Иванов, внутр. 201"})
        EXPECT_TRUE(regions.contains(QString::fromUtf8(heading))) << heading << "\n"
                                                                  << regions.join('\n').toStdString();
    QFile faults(log.path());
    EXPECT_FALSE(faults.exists()) << (faults.open(QIODevice::ReadOnly) ? faults.readAll().toStdString() : "");
}

TEST(Templates, TheExamplesOfTheDescriptionAreValid)
{
    QFile readme(QStringLiteral(PBX_SOURCE_DIR "/shablon/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // Splitting at the fences yields prose and code in turn, with the fence marks removed.
    const QStringList blocks = QString::fromUtf8(readme.readAll()).split(QStringLiteral("```"));
    QTemporaryDir dir;
    // The examples are parsed under a path in this folder, so a picture they name as logo.png is
    // found there.
    WriteFile(dir, QStringLiteral("logo.png"), QByteArray("PNG"));
    int examples = 0;
    for (const QString &block : blocks) {
        // The line break is the one right after the opening fence, so a block with a language name
        // on its fence is not counted. It stays in the text, so the parser also has to accept an
        // empty line before the header.
        if (!block.startsWith(QStringLiteral("\ntalvora-report 1")))
            continue;
        ++examples;
        try {
            ParseTemplate(block, dir.filePath(QStringLiteral("example.frf")));
        } catch (const TemplateError &e) {
            ADD_FAILURE() << e.what();
        }
    }
    // Without the count, a change in the README's fences could make the loop skip each block and
    // the test pass with nothing parsed. Adding an example means raising the number.
    EXPECT_EQ(examples, 2);
}
