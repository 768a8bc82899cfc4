// `talvora-nox report`: a report template filled from the database and written as PDF,
// saved report or workbook from the command line, without a display.
#include "administration/reports/core/reportfile.h"
#include "shared/core/inifile.h"
#include "shared/core/sqltext.h"
#include "support/programrun.h"
#include "support/testdb.h"
#include "support/zipentry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace talvora {

namespace {

// Runs talvora-nox as cron would: no display, and QT_QPA_PLATFORM only when given.
ProgramRun talvoraWithoutDisplay(const QStringList &args, const QString &platform = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return RunProgram(QStringLiteral(TALVORA_BIN), args, env);
}

// The text of a PDF as pdftotext reads it (its layout kept).
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList reportTexts(const QString &frp)
{
    QStringList texts;
    for (const reports::Page &page : reports::LoadPreparedReport(frp).pages)
        texts << page.texts;
    return texts;
}

} // namespace

class TalvoraReport : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        if (IsSkipped())
            return;
        if (TestDatabase::serverSettings().port <= 0)
            GTEST_SKIP() << "the test server has no TCP port";
        m_home = makeHome(TestDatabase::serverSettings().port);
    }

    static void SetUpTestSuite()
    {
        DatabaseSuite::SetUpTestSuite();
        if (TestDatabase::available())
            addCalls();
    }

    // A program folder with the shipped templates and an admin.ini for the suite's database.
    QString makeHome(int port)
    {
        auto dir = std::make_unique<QTemporaryDir>();
        const QString home = dir->path();
        ConnectionSettings s = TestDatabase::serverSettings();
        s.database = tdb().name();
        s.port = port;
        IniFile admin(home + QStringLiteral("/Setting/admin.ini"), true);
        EXPECT_TRUE(s.toIni(admin));
        QDir(home).mkpath(QStringLiteral("shablon"));
        const QDir shipped(QStringLiteral(PBX_SOURCE_DIR "/shablon"));
        for (const QString &name : shipped.entryList({QStringLiteral("*.frf")}, QDir::Files))
            EXPECT_TRUE(QFile::copy(shipped.filePath(name), home + QStringLiteral("/shablon/") + name));
        m_dirs.push_back(std::move(dir));
        return home;
    }

    // November 2026: two outgoing calls of two organisations (one to a mobile), an incoming
    // call (not printed) and a call of December (outside the period), with their department,
    // division, position, room, line, plan and direction.
    static void addCalls()
    {
        db().ExecSql(QStringLiteral("update ats_firm set f_name=\"ООО Телеком Вектор\""));
        db().ExecSql(QStringLiteral("insert into ats_org (id, NameOrg) values (11, \"Север\"), (12, \"Юг\")"));
        for (const char *table : {"ats_departm", "ats_division", "ats_doljnost", "room", "ats_tarplan", "phonemask"})
            db().ExecSql(QStringLiteral("delete from ") + QLatin1String(table));
        db().ExecSql(QStringLiteral("insert into ats_departm (id_dep, name) values (1, \"Продажи\"), (2, \"Склад\")"));
        db().ExecSql(QStringLiteral("insert into ats_division (id_div, name) values (1, \"Опт\"), (2, \"Розница\")"));
        db().ExecSql(QStringLiteral("insert into ats_doljnost (idDolj, name) values (1, \"Менеджер\")"));
        db().ExecSql(QStringLiteral("insert into room (id, name) values (1, \"Комната 5\")"));
        db().ExecSql(QStringLiteral("insert into ats_tarplan (idPlan, NameTarPlan) values (1, \"Городской\")"));
        db().ExecSql(QStringLiteral("insert into phonemask (idMask, mask, pDirection) values (1, \"8017\", "
                                    "\"Минск\"), (2, \"8015\", \"Гродно\")"));
        db().ExecSql(QStringLiteral("insert into ats_people (id_people, name, ext, id_room, org) values "
                                    "(201, \"Иванов Пётр\", 101, 1, 11), (202, \"Смирнова Анна\", 102, 1, 12)"));
        const char *calls[] = {
            "\"2026-11-03 10:00:00\", 101, 201, 11, 1, 1, \"80171111111\", \"Минск\", \"\", 90, 1.25, \"3\", 0, 1",
            "\"2026-11-15 12:30:00\", 102, 202, 12, 2, 2, \"80152222222\", \"Гродно\", \"\", 60, 2.5, \"4\", 1, 2",
            "\"2026-11-20 09:00:00\", 101, 201, 11, 1, 1, \"80173333333\", \"Брест\", \"I\", 30, 7, \"3\", 0, 1",
            "\"2026-12-01 09:00:00\", 101, 201, 11, 1, 1, \"80174444444\", \"Витебск\", \"\", 30, 5, \"3\", 0, 1",
        };
        for (const char *values : calls)
            db().ExecSql(QStringLiteral("insert into ats_phone (ats_DateTime, IntNumb, owner_ext, org, departm, "
                                        "division, CallNumb, Direction, IncomingMark, SpeakTimeSec, ring_money, "
                                        "LineNumb, isMobile, id_mask) values (") +
                         QString::fromUtf8(values) + QLatin1Char(')'));
        db().ExecSql(QStringLiteral("update ats_phone set doljnost=1, tarPlan=1"));
    }

    QStringList november(const QString &out) const
    {
        return {QStringLiteral("report"), QStringLiteral("mainGrid.frf"),
                QStringLiteral("--out"),  out,
                QStringLiteral("--from"), QStringLiteral("2026-11-01"),
                QStringLiteral("--to"),   QStringLiteral("2026-11-30"),
                QStringLiteral("--home"), m_home};
    }

    QString m_home;
    QTemporaryDir m_out;
    std::vector<std::unique_ptr<QTemporaryDir>> m_dirs;
};

TEST_F(TalvoraReport, ThePeriodsOutgoingCallsPrintToPdfWithoutADisplay)
{
    const QString pdf = m_out.filePath(QStringLiteral("Звонки.pdf"));
    const ProgramRun r = talvoraWithoutDisplay(november(pdf));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("pages: 1, rows: 2, file: ") + pdf + QLatin1Char('\n'));

    const QString text = pdfText(pdf);
    for (const char *expected : {"ООО Телеком Вектор", "Список звонков за период с 01.11.2026 по 30.11.2026",
                                 "Иванов Пётр", "Смирнова Анна", "Гродно"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The summary line: the count, the seconds and the money of the two outgoing calls.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Итого: звонков 2\\s+00:02:30\\s+3\\.75\\n"))))
        << text.toStdString();
    for (const char *absent : {"Брест", "Витебск", "Организация"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
}

TEST_F(TalvoraReport, OneOrganisationToASavedReportWithVariablesOfTheCommandLine)
{
    const QString frp = m_out.filePath(QStringLiteral("north.frp"));
    const ProgramRun r =
        talvoraWithoutDisplay(november(frp) << QStringLiteral("--org") << QStringLiteral("11")
                                            << QStringLiteral("--var") << QStringLiteral("dataPo=конец ноября"),
                              QStringLiteral("offscreen"));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("pages: 1, rows: 1, file: ") + frp + QLatin1Char('\n'));
    const QString texts = reportTexts(frp).join(QLatin1Char('|'));
    for (const char *expected : {"Организация: Север", "Список звонков за период с 01.11.2026 по конец ноября",
                                 " Иванов Пётр", "Итого: звонков 1"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected << "\n" << texts.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Смирнова")));
}

TEST_F(TalvoraReport, AWorkbookGetsTheRowsOfTheQueryFile)
{
    QFile sql(m_out.filePath(QStringLiteral("q.sql")));
    ASSERT_TRUE(sql.open(QIODevice::WriteOnly));
    sql.write("select pe.name, ph.ring_money from ats_phone ph join ats_people pe on pe.id_people=ph.owner_ext "
              "where ph.IncomingMark=\"\" order by ph.ats_DateTime");
    sql.close();
    const QString xlsx = m_out.filePath(QStringLiteral("calls.xlsx"));
    const ProgramRun r =
        talvoraWithoutDisplay({QStringLiteral("report"), QStringLiteral("mainGrid.frf"), QStringLiteral("--out"), xlsx,
                               QStringLiteral("--sql-file"), sql.fileName(), QStringLiteral("--home"), m_home});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("rows: 3, file: ") + xlsx + QLatin1Char('\n'));
    const QString sheet = QString::fromUtf8(ZipEntry(xlsx, "xl/worksheets/sheet1.xml"));
    for (const char *expected : {"<t>name</t>", "<t>ring_money</t>", "<t>Смирнова Анна</t>", "<v>2.5</v>"})
        EXPECT_TRUE(sheet.contains(QString::fromUtf8(expected))) << expected << "\n" << sheet.toStdString();
}

// The menu's reports by name: their own query and variables in a template of shablon/.
TEST_F(TalvoraReport, MenuReportsByNameWithTheirQueryAndVariables)
{
    const auto writeTemplate = [this](const char *name, const char *title, const char *detail) {
        QFile file(m_home + QStringLiteral("/shablon/") + QString::fromUtf8(name) + QStringLiteral(".frf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("talvora-report 1\nreport title=\"t\"\n\nband title height=6\n  text x=0 y=0 w=180 h=6 "
                              "value=\"") +
                   title + "\"\n\nband detail height=5\n  text x=0 y=0 w=180 h=5 value=\"" + detail + "\"\n");
    };
    writeTemplate("printSotr_sum", "[organization]/[dataS]/[dataPo]", "[pe_name]: [kol]");
    writeTemplate("printYearRegion", "[year]/[summa]", "[month]: [kol]");
    const QString home = QStringLiteral("--home");
    const QString org = QStringLiteral("--org");
    const QString november[] = {QStringLiteral("--from"), QStringLiteral("2026-11-01"), QStringLiteral("--to"),
                                QStringLiteral("2026-11-30")};
    const struct {
        QStringList args;
        const char *expected;
    } cases[] = {
        // the summary counts every call but the incoming one
        {{QStringLiteral("printSotr_sum"), november[0], november[1], november[2], november[3]},
         "/01.11.2026/30.11.2026|Иванов Пётр: 1|Смирнова Анна: 1"},
        {{QStringLiteral("printSotr_sum"), november[0], november[1], november[2], november[3], org,
          QStringLiteral("11")},
         "Север/01.11.2026/30.11.2026|Иванов Пётр: 1"},
        // the year's outgoing calls per month
        {{QStringLiteral("printYearRegion"), QStringLiteral("--year"), QStringLiteral("2026")},
         "2026 год/0|НОЯБРЬ: 1|НОЯБРЬ: 1|ДЕКАБРЬ: 1"},
        {{QStringLiteral("printYearRegion"), QStringLiteral("--year"), QStringLiteral("2026"), org,
          QStringLiteral("12")},
         "2026 год/0|НОЯБРЬ: 1"},
    };
    for (const auto &c : cases) {
        const QString frp = m_out.filePath(QStringLiteral("menu.frp"));
        const ProgramRun r = talvoraWithoutDisplay(QStringList{QStringLiteral("report")}
                                                   << c.args << QStringLiteral("--out") << frp << home << m_home);
        ASSERT_EQ(r.status, 0) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_EQ(reportTexts(frp).join(QLatin1Char('|')), QString::fromUtf8(c.expected))
            << c.args.join(' ').toStdString();
    }

    const ProgramRun list = talvoraWithoutDisplay({QStringLiteral("report"), QStringLiteral("--list")});
    ASSERT_EQ(list.status, 0) << list.err.toStdString();
    for (const char *line : {"printDep_sum\tДепартаменты\n", "printYearRegion\tЗа год по месяцам\n",
                             "zagrLines_g\tЗагрузка линий (транков)\n", "printMobile\tЗвонки на мобильный\n"})
        EXPECT_TRUE(list.out.contains(QString::fromUtf8(line))) << line << "\n" << list.out.toStdString();
    // reports asked in their own window are not run from here
    EXPECT_FALSE(list.out.contains(QStringLiteral("mainGrid"))) << list.out.toStdString();
}

// Every report of the menu through its shipped template to PDF: the totals read back from
// the file (spaces collapsed) are those of the fixture's calls of the period.
TEST_F(TalvoraReport, EveryMenuReportPrintsItsTotalsToPdf)
{
    const QString total = QStringLiteral("Всего 2 00:02:30 3.75");
    const QString counted = QStringLiteral("Всего 2 3.75");
    const struct {
        const char *report;
        QStringList expected;
    } cases[] = {
        // detail reports: the outgoing calls with subtotals per group
        {"printGroupDeps",
         {"Итого по департаменту Продажи: звонков 1 00:01:30 1.25", "Всего: звонков 2 00:02:30 3.75"}},
        {"printGroupDiv", {"Итого по отделу Розница: звонков 1 00:01:00 2.50", "Всего: звонков 2 00:02:30 3.75"}},
        // summaries, signed by the director and the accountant
        {"printDep_sum", {"Итого по департаменту Склад 1 00:01:00 2.50", total, "Главный бухгалтер"}},
        {"printDiv_sum", {"Итого по отделу Опт 1 00:01:30 1.25", total}},
        {"printSotr_sum", {"Итого по сотруднику Смирнова Анна 1 00:01:00 2.50", total}},
        {"printDoljn_sum", {"Менеджер 1 00:01:30 1.25", total}},
        {"printSotrReg", {"Смирнова Анна, внутр. 102", "Гродно 1 00:01:00 2.50", total}},
        // the mobile calls only; the rooms report takes both directions
        {"printMobile", {"Тарифный план: Городской", "Всего 1 00:01:00 2.50"}},
        {"rooms", {"Комната: Комната 5", "101 Иванов Пётр Менеджер 00:02:00 8.25", "Всего 00:03:00 10.75"}},
        // the chart reports: the table (rows of equal counts in any order), its total and
        // the chart's title
        {"deps_kol_gr", {" Продажи 1 1.25", counted, "Количество звонков по департаментам"}},
        {"Div_kol_gr", {" Розница 1 2.50", counted, "Количество звонков по отделам"}},
        {"people_kol_gr", {" Смирнова Анна 1 2.50", counted, "Количество звонков по сотрудникам"}},
        {"ringRegion_kol", {" Минск 1 1.25", counted, "Количество звонков по регионам"}},
        {"zagrLines_g", {" 4 1 2.50", counted, "Количество звонков по линиям"}},
    };
    const QRegularExpression spaces(QStringLiteral("[ \\t]+"));
    for (const auto &c : cases) {
        const QString pdf = m_out.filePath(QString::fromUtf8(c.report) + QStringLiteral(".pdf"));
        const ProgramRun r =
            talvoraWithoutDisplay({QStringLiteral("report"), QString::fromUtf8(c.report), QStringLiteral("--out"), pdf,
                                   QStringLiteral("--from"), QStringLiteral("2026-11-01"), QStringLiteral("--to"),
                                   QStringLiteral("2026-11-30"), QStringLiteral("--home"), m_home});
        ASSERT_EQ(r.status, 0) << c.report << "\n" << r.err.toStdString();
        const QString text = pdfText(pdf).replace(spaces, QStringLiteral(" "));
        for (const QString &expected : c.expected)
            EXPECT_TRUE(text.contains(expected)) << c.report << ": " << expected.toStdString() << "\n"
                                                 << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("ООО Телеком Вектор"))) << c.report;
        EXPECT_TRUE(text.contains(QStringLiteral("01.11."))) << c.report;
        EXPECT_TRUE(text.contains(QStringLiteral("Стр. 1 из "))) << c.report;
        // the incoming call and the call of December stay out
        EXPECT_FALSE(text.contains(QStringLiteral("Брест")) || text.contains(QStringLiteral("Витебск"))) << c.report;
    }

    const QString year = m_out.filePath(QStringLiteral("year.pdf"));
    const ProgramRun r = talvoraWithoutDisplay({QStringLiteral("report"), QStringLiteral("printYearRegion"),
                                                QStringLiteral("--year"), QStringLiteral("2026"),
                                                QStringLiteral("--out"), year, QStringLiteral("--home"), m_home});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString text = pdfText(year).replace(spaces, QStringLiteral(" "));
    for (const char *expected : {"за 2026 год", "Итого за НОЯБРЬ 2 00:02:30 3.75", "Итого за ДЕКАБРЬ 1 00:00:30 5.00",
                                 "Всего за 2026 год 3 00:03:00 8.75"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST_F(TalvoraReport, FailuresExitWithAClearMessage)
{
    QFile bad(m_home + QStringLiteral("/shablon/bad.frf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("talvora-report 1\nreport title=\"x\"\n\nband nosuch height=5\n");
    bad.close();
    const QString unreachable = makeHome(1);
    const QString unshipped = makeHome(TestDatabase::serverSettings().port);
    ASSERT_TRUE(QFile::remove(unshipped + QStringLiteral("/shablon/printDiv_sum.frf")));
    const QString pdf = m_out.filePath(QStringLiteral("e.pdf"));
    const QString home = QStringLiteral("--home");
    const QString out = QStringLiteral("--out");
    const QString tpl = QStringLiteral("mainGrid.frf");

    const struct {
        QStringList args;
        int status;
        const char *error; // part of standard error
    } cases[] = {
        {{QStringLiteral("nosuch.frf"), out, pdf, home, m_home}, 1, "no such template: "},
        {{QStringLiteral("bad.frf"), out, pdf, home, m_home}, 1, "bad.frf:4:"},
        {{tpl, out, pdf, home, unreachable}, 1, "Нет соединения с базой данных"},
        {{tpl, out, pdf, QStringLiteral("--sql"), QStringLiteral("select nosuch from ats_phone"), home, m_home},
         1,
         "Ошибка № 129"},
        {{tpl, out, m_out.filePath(QStringLiteral("no/such/folder/x.pdf")), home, m_home},
         1,
         "Не удалось записать файл PDF"},
        {{tpl, out, m_out.filePath(QStringLiteral("x.docx")), home, m_home}, 2, "unknown output type: "},
        {{tpl, home, m_home}, 2, "--out FILE is missing"},
        {{tpl, out, pdf, QStringLiteral("--from"), QStringLiteral("01.11.2026"), QStringLiteral("--to"),
          QStringLiteral("2026-11-30"), home, m_home},
         2,
         "YYYY-MM-DD"},
        {{tpl, out, pdf, QStringLiteral("--var"), QStringLiteral("novalue"), home, m_home}, 2, "name=value"},
        {{tpl, out, pdf, QStringLiteral("--org"), QStringLiteral("north"), home, m_home}, 2, "organisation id"},
        {{QStringLiteral("printSotr_sum"), out, pdf, QStringLiteral("--sql"), QStringLiteral("select 1"), home, m_home},
         2,
         "printSotr_sum has its own query"},
        {{QStringLiteral("printYearRegion"), out, pdf, home, m_home}, 2, "printYearRegion needs --year YYYY"},
        {{QStringLiteral("printYearRegion"), out, pdf, QStringLiteral("--year"), QStringLiteral("2026 год"), home,
          m_home},
         2,
         "needs --year YYYY"},
        {{QStringLiteral("printSotr_sum"), out, pdf, QStringLiteral("--year"), QStringLiteral("2026"), home, m_home},
         2,
         "--year is for the year report only"},
        {{QStringLiteral("printDiv_sum"), out, pdf, home, unshipped}, 1, "no such template: "},
        {{QStringLiteral("--list"), QStringLiteral("printSotr_sum")}, 2, "--list takes no other arguments"},
    };
    for (const auto &c : cases) {
        const ProgramRun r = talvoraWithoutDisplay(QStringList{QStringLiteral("report")} << c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.error))) << c.args.join(' ').toStdString() << "\n"
                                                                << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

// A query given for a report only reads: stacked statements are refused before anything
// runs, and a write hidden in the one statement is refused by its read-only transaction.
TEST_F(TalvoraReport, TheQueryOfAReportOnlyReads)
{
    db().ExecSql("drop table if exists keep_t");
    db().ExecSql("create table keep_t (id int primary key)");
    db().ExecSql("insert into keep_t values (1)");
    db().ExecSql("drop function if exists add_row");
    db().ExecSql("create function add_row() returns int modifies sql data begin insert into keep_t values (2); "
                 "return 1; end");
    const QString pdf = m_out.filePath(QStringLiteral("q.pdf"));
    QFile file(m_out.filePath(QStringLiteral("stacked.sql")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("select id from keep_t; -- and then\ndrop table keep_t;\n");
    file.close();
    const struct {
        QStringList query;
        int status;
        const char *error;
    } cases[] = {
        {{"--sql", "select id from keep_t; drop table keep_t"}, 2, "one statement only"},
        {{"--sql", "select id from keep_t where 'a;'<>\"b;\";delete from keep_t"}, 2, "one statement only"},
        {{"--sql-file", file.fileName()}, 2, "one statement only"},
        {{"--sql", "delete from keep_t"}, 2, "only a query that reads"},
        {{"--sql", "select id from keep_t into outfile '/tmp/keep_t.txt'"}, 2, "writes no file"},
        {{"--sql", "select add_row()"}, 1, "READ ONLY"},
    };
    for (const auto &c : cases) {
        const ProgramRun r =
            talvoraWithoutDisplay(QStringList{"report", "mainGrid.frf", "--out", pdf} << c.query << "--home" << m_home);
        EXPECT_EQ(r.status, c.status) << c.query.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.error))) << r.err.toStdString();
        EXPECT_EQ(db().SelectText("select group_concat(id) from keep_t"), "1") << c.query.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(pdf));
    // One reading statement, with its closing ';', makes the report.
    const ProgramRun ok = talvoraWithoutDisplay(
        {"report", "mainGrid.frf", "--out", pdf, "--sql", "select id from keep_t;", "--home", m_home});
    EXPECT_EQ(ok.status, 0) << ok.err.toStdString();
    EXPECT_TRUE(QFile::exists(pdf));
    db().ExecSql("drop function add_row");
    db().ExecSql("drop table keep_t");
}

} // namespace talvora
