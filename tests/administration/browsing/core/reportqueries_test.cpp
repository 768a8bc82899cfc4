// The "Печать" menu's report queries on a real database: which calls each report counts,
// the period's edges, the organisation, the year and per-employee temporary tables, and
// that dialog texts stay quoted.
#include "administration/browsing/core/chartpoints.h"
#include "administration/browsing/core/reportqueries.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <stdexcept>

namespace browsing {

namespace {
const QDate kMay1(2009, 5, 1);
const QDate kMay31(2009, 5, 31);
} // namespace

class ReportQueries : public DatabaseSuite {
protected:
    // May 2009 of two organisations: an outgoing call at 00:00:00 of the first day and one
    // at 23:59:59 of the last (a mobile of the other organisation), an incoming call, a
    // call of another mark; one call just after the period and one just before.
    static void SetUpTestSuite()
    {
        DatabaseSuite::SetUpTestSuite();
        if (!TestDatabase::available())
            return;
        for (const char *table : {"ats_org", "ats_departm", "ats_division", "ats_doljnost", "room", "ats_people",
                                  "ats_tarplan", "phonemask", "ats_phone"})
            db().ExecSql(QString("delete from ") + table);
        db().ExecSql("insert into ats_org (id, NameOrg) values (1, 'Север '), (2, 'Юг')");
        db().ExecSql("insert into ats_departm (id_dep, name) values (1, 'Продажи'), (2, 'Склад')");
        db().ExecSql("insert into ats_division (id_div, name) values (1, 'Опт')");
        db().ExecSql("insert into ats_doljnost (idDolj, name) values (1, 'Менеджер')");
        db().ExecSql("insert into room (id, name) values (1, '101')");
        db().ExecSql("insert into ats_people (id_people, name, ext, id_room) values (7, 'Иванов', 101, 1), "
                     "(8, 'Петров', 102, 1)");
        db().ExecSql("insert into ats_tarplan (idPlan, NameTarPlan) values (1, 'Городской')");
        db().ExecSql("insert into phonemask (idMask, mask, pDirection) values (1, '8017', 'Минск')");
        db().ExecSql(
            "insert into ats_phone (ats_DateTime, org, departm, division, owner_ext, doljnost, IncomingMark, CallNumb, "
            "LineNumb, SpeakTimeSec, ring_money, id_mask, isMobile, Direction) values "
            "('2009-05-01 00:00:00', 1, 1, 1, 7, 1, '', '8017111', '1', 60, 1.5, 1, 0, 'Минск'), "
            "('2009-05-31 23:59:59', 2, 2, 1, 8, 1, '', '8029222', '2', 30, 2, 1, 1, 'Мобильный'), "
            "('2009-05-15 12:00:00', 1, 1, 1, 7, 1, 'I', '8017333', '1', 10, 0, 1, 0, 'Минск'), "
            "('2009-05-16 12:00:00', 1, 1, 1, 7, 1, 'X', '8017444', '1', 20, 3, 1, 0, 'Минск'), "
            "('2009-06-01 00:00:00', 1, 1, 1, 7, 1, '', '8029555', '1', 40, 4, 1, 1, 'Мобильный'), "
            "('2009-04-30 23:59:59', 2, 2, 1, 8, 1, '', '8029666', '2', 50, 5, 1, 1, 'Мобильный')");
    }

    // The rows of a query as "a/b/..." of the named columns, in the query's order.
    QStringList rows(const QString &sql, const QStringList &columns)
    {
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, sql, true);
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (const QString &c : columns)
                values << q.value(c).toString();
            out << values.join('/');
        }
        return out;
    }

    bool tableExists(const QString &table)
    {
        try {
            db().SelectInt("select count(*) from " + table);
            return true;
        } catch (const AppError &) {
            return false;
        }
    }
};

TEST_F(ReportQueries, EachPeriodReportCountsItsCalls)
{
    const struct {
        const char *report;
        const char *orgKey;
        QStringList columns;
        QStringList expected;
    } cases[] = {
        // detail reports: the empty mark only, both edges of the period
        {"printGroupDeps", "all", {"CallNumb", "dp_name"}, {"8017111/Продажи", "8029222/Склад"}},
        {"printGroupDeps", "1", {"CallNumb"}, {"8017111"}},
        {"printGroupDiv", "all", {"CallNumb", "dv_name"}, {"8017111/Опт", "8029222/Опт"}},
        // summaries: every mark but "I"
        {"printDep_sum", "all", {"dp_name", "pe_name", "kol", "sec"}, {"Продажи/Иванов/2/80", "Склад/Петров/1/30"}},
        {"printDep_sum", "2", {"dp_name", "kol"}, {"Склад/1"}},
        // an organisation with id 100 (none here) is that organisation, not all of them
        {"printDep_sum", "100", {"dp_name", "kol"}, {}},
        {"deps_kol_gr", "100", {"dp_name", "kol"}, {}},
        {"printSotr_sum", "all", {"pe_name", "kol", "sum_money"}, {"Иванов/2/4.5", "Петров/1/2"}},
        {"printDoljn_sum", "1", {"dp_name", "doljn_name", "kol"}, {"Продажи/Менеджер/2"}},
        {"printSotrReg", "all", {"pe_name", "pDirection", "kol"}, {"Иванов/Минск/1", "Петров/Минск/1"}},
        // mobiles of every organisation, whatever the key
        {"printMobile", "1", {"NameTarPlan", "CallNumb", "rings"}, {"Городской/8029222/1"}},
        // rooms: both directions
        {"rooms", "all", {"room", "fio", "dojn", "ring_money"}, {"101/Иванов/Менеджер/4.5", "101/Петров/Менеджер/2"}},
        {"rooms", "1", {"fio", "speakTimeSec"}, {"Иванов/90"}},
        {"deps_kol_gr", "all", {"dp_name", "kol"}, {"Склад/1", "Продажи/2"}},
        {"people_kol_gr", "1", {"pe_name", "kol", "summa"}, {"Иванов/2/4.5"}},
        {"ringRegion_kol", "all", {"direction", "kol"}, {"Минск/1", "Минск/2"}},
        {"zagrLines_g", "all", {"LineNumb", "kol", "summa"}, {"1/1/1.5", "2/1/2"}},
    };
    for (const auto &c : cases) {
        ReportRequest request{kMay1, kMay31, c.orgKey, 0, {}, {}};
        EXPECT_EQ(rows(PeriodReportQuery(c.report, request), c.columns), c.expected) << c.report << " " << c.orgKey;
    }
    EXPECT_THROW(PeriodReportQuery("printYearRegion", {kMay1, kMay31, "all", 0, {}, {}}), AppError);
    EXPECT_THROW(PeriodReportQuery("printDep_sum", {kMay1, kMay31, "1 or 1=1", 0, {}, {}}), AppError);
    EXPECT_THROW(PeriodReportQuery("printDep_sum", {kMay1, QDate(), "all", 0, {}, {}}), AppError);
}

// A unit's report (the one mailed to its head) counts the unit's calls only. In the
// fixture the store (department 2) made exactly the calls of organisation 2: every period
// report limited to the one is the report limited to the other; the division both
// departments share is the whole report, and a unit without calls has no rows.
TEST_F(ReportQueries, AUnitsReportCountsTheUnitsCallsOnly)
{
    const auto allRows = [this](const QString &sql) {
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, sql, true);
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            out << values.join('/');
        }
        return out;
    };
    for (const ReportDescriptor &d : ReportDescriptors()) {
        if (d.input != ReportInput::Period)
            continue;
        SCOPED_TRACE(d.name.toStdString());
        const ReportRequest all{kMay1, kMay31, "all", 0, {}, {}};
        ReportRequest byOrg = all, byStore = all, byDivision = all, byEmptyUnit = all;
        byOrg.orgKey = "2";
        byStore.unit = {ReportUnit::Kind::Department, 2};
        byDivision.unit = {ReportUnit::Kind::Division, 1};
        byEmptyUnit.unit = {ReportUnit::Kind::Department, 77};
        const QStringList store = allRows(PeriodReportQuery(d.name, byStore));
        EXPECT_FALSE(store.isEmpty());
        // the mobiles' report takes no organisation: the store's only call is the period's only mobile one
        EXPECT_EQ(store, allRows(PeriodReportQuery(d.name, d.name == "printMobile" ? all : byOrg)));
        EXPECT_EQ(allRows(PeriodReportQuery(d.name, byDivision)), allRows(PeriodReportQuery(d.name, all)));
        EXPECT_TRUE(allRows(PeriodReportQuery(d.name, byEmptyUnit)).isEmpty());
    }
}

// The per-employee chart counts what its report counts (every mark but "I", both edges
// of the period), with the minutes' seconds beside the money.
TEST_F(ReportQueries, PeopleChartRowsPerEmployee)
{
    const auto read = [this](const QString &orgKey) {
        QStringList out;
        for (const PeopleChartRow &r : ReadPeopleChart(db(), kMay1, kMay31, orgKey))
            out << QString("%1/%2/%3/%4").arg(r.name).arg(r.calls).arg(r.money).arg(r.seconds);
        out.sort();
        return out;
    };
    EXPECT_EQ(read("all"), QStringList({"Иванов/2/4.5/80", "Петров/1/2/30"}));
    EXPECT_EQ(read("1"), QStringList({"Иванов/2/4.5/80"}));
    EXPECT_TRUE(ReadPeopleChart(db(), QDate(2001, 1, 1), QDate(2001, 1, 31), "all").isEmpty());
    EXPECT_THROW(ReadPeopleChart(db(), kMay1, kMay31, "1 or 1=1"), AppError);
}

TEST_F(ReportQueries, TheSummaryPeriodCanUseTheDateIndex)
{
    const auto possibleKeys = [this](const QString &sql) {
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, "explain " + sql, true);
        while (q.next())
            if (q.value("table").toString() == "ph")
                return q.value("possible_keys").toString();
        return QString("no ph");
    };
    const QString sql = SummaryQuery(1, kMay1, kMay31, "all");
    EXPECT_TRUE(sql.contains(
        "where ph.ats_DateTime >= \"2009-05-01\" and ph.ats_DateTime < \"2009-06-01\" and ph.IncomingMark <> \"I\" "));
    EXPECT_TRUE(possibleKeys(sql).contains("ats_DateTime")) << possibleKeys(sql).toStdString();
    // the form of date(...) between could not use it
    QString byDate = sql;
    byDate.replace(PeriodCondition(kMay1, kMay31), "date(ph.ats_DateTime) between \"2009-05-01\" and \"2009-05-31\" ");
    EXPECT_FALSE(possibleKeys(byDate).contains("ats_DateTime")) << possibleKeys(byDate).toStdString();
}

// The chart window's lists read month by month give what grouping the table gives:
// years newest first, months by their newest outgoing call.
TEST_F(ReportQueries, ChartListsFollowTheNewestOutgoingCalls)
{
    const auto grouped = [this](const QString &orgKey) {
        return std::pair{rows(ChartYearsQuery(orgKey), {"year"}), rows(ChartMonthsQuery(orgKey), {"month"})};
    };
    const auto read = [this](const QString &orgKey) {
        const ChartLists lists = ReadChartLists(db(), orgKey);
        QStringList years, months;
        for (int y : lists.years)
            years << QString::number(y);
        for (int m : lists.months)
            months << QString::number(m);
        return std::pair{years, months};
    };
    // A year later: an incoming call only (no entry) and an outgoing call of March; a
    // call without a date.
    db().ExecSql("insert into ats_phone (ats_DateTime, org, IncomingMark) values ('2010-07-01 10:00:00', 1, 'I'), "
                 "('2010-03-31 23:59:59', 2, ''), (0, 1, '')");
    const struct {
        const char *orgKey;
        QStringList years;
        QStringList months;
    } cases[] = {
        {"all", {"2010", "2009"}, {"3", "6", "5", "4"}},
        {"1", {"2009"}, {"6", "5"}},
        {"2", {"2010", "2009"}, {"3", "5", "4"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(read(c.orgKey), std::pair(c.years, c.months)) << c.orgKey;
        EXPECT_EQ(read(c.orgKey), grouped(c.orgKey)) << c.orgKey;
    }
    // Decades apart: the grouped queries themselves.
    db().ExecSql("insert into ats_phone (ats_DateTime, org, IncomingMark) values ('1980-01-15 10:00:00', 1, '')");
    EXPECT_EQ(read("all"), std::pair(QStringList{"2010", "2009", "1980"}, QStringList{"3", "6", "5", "4", "1"}));
    EXPECT_EQ(read("1"), grouped("1"));
    db().ExecSql("delete from ats_phone where year(ats_DateTime) in (0, 1980, 2010)");
    EXPECT_EQ(read("all"), grouped("all"));
}

TEST_F(ReportQueries, TheYearReportNamesItsMonthsAndDropsItsTable)
{
    EXPECT_EQ(rows(YearListQuery("all"), {"year"}), QStringList({"2009"}));
    const struct {
        const char *orgKey;
        QStringList expected;
    } cases[] = {
        {"all", {"АПРЕЛЬ/4/1/50", "МАЙ/5/2/90", "ИЮНЬ/6/1/40"}},
        {"1", {"МАЙ/5/1/60", "ИЮНЬ/6/1/40"}},
    };
    for (const auto &c : cases) {
        QStringList got;
        RunReportStatements(db(), YearReportStatements(2009, c.orgKey), [&](const QString &select) {
            got = rows(select, {"month", "orderMonth", "kol", "sec"});
        });
        EXPECT_EQ(got, c.expected) << c.orgKey;
        EXPECT_FALSE(tableExists("tmp_yearReg"));
    }
    EXPECT_EQ(YearText(2009), "2009 год");
}

TEST_F(ReportQueries, TemporaryTablesAreDroppedAfterAnError)
{
    ReportStatements failingPrepare = YearReportStatements(2009, "all");
    failingPrepare.prepare << "update tmp_yearReg set nosuch=1";
    ReportStatements prefixes = EmployeePrefixStatements({7, {"8017"}, false, {}, {}});
    const struct {
        ReportStatements statements;
        const char *table;
        bool useFails;
    } cases[] = {
        {YearReportStatements(2009, "all"), "tmp_yearReg", true},
        {failingPrepare, "tmp_yearReg", false},
        {prefixes, "tmp_sotr", true},
    };
    for (const auto &c : cases) {
        bool used = false;
        const auto use = [&](const QString &select) {
            used = true;
            EXPECT_TRUE(tableExists(c.table));
            rows(select, {"kol"});
            throw std::runtime_error("the report failed");
        };
        EXPECT_ANY_THROW(RunReportStatements(db(), c.statements, use)) << c.table;
        EXPECT_EQ(used, c.useFails) << c.table;
        EXPECT_FALSE(tableExists(c.table)) << c.table;
    }
}

TEST_F(ReportQueries, PrefixesArePatternsAndTextsStayQuoted)
{
    const auto prefixRows = [this](const EmployeePrefixRequest &request) {
        QStringList got;
        RunReportStatements(db(), EmployeePrefixStatements(request), [&](const QString &select) {
            got = rows(select, {"pe_name", "mask", "kol", "Direction"});
        });
        return got;
    };
    // every call but the incoming one, in the period or not
    EXPECT_EQ(prefixRows({7, {"8017", "", "8' or 1=1 --"}, false, {}, {}}), QStringList({"Иванов/8017/2/Минск"}));
    EXPECT_EQ(prefixRows({7, {"8029"}, true, kMay1, kMay31}), QStringList());
    EXPECT_EQ(prefixRows({7, {"8\" or 1=1 -- "}, false, {}, {}}), QStringList());
    // "_" and "%" are pattern characters, as in the dialled-number search
    EXPECT_EQ(prefixRows({7, {"8_17", "%333"}, false, {}, {}}), QStringList({"Иванов/8017/2/Минск"}));
    EXPECT_EQ(PrefixNumbersText({" 8017 ", "", "2"}), "8017,2");
    EXPECT_THROW(EmployeePrefixStatements({7, {" ", ""}, false, {}, {}}), AppError);

    PrintDialogFilter filter;
    filter.start = kMay1;
    filter.end = kMay31;
    EXPECT_EQ(rows(EmployeePrintQuery(filter), {"CallNumb"}),
              QStringList({"8017111", "8017333", "8017444", "8029222"}));
    filter.direction = CallDirection::Outgoing;
    filter.allNumbers = false;
    filter.prefix = " 8017 ";
    filter.employee = 7;
    EXPECT_EQ(rows(EmployeePrintQuery(filter), {"CallNumb"}), QStringList({"8017111", "8017444"}));
    filter.prefix = "8\" or \"1\"=\"1";
    EXPECT_EQ(rows(EmployeePrintQuery(filter), {"CallNumb"}), QStringList());

    PrintDialogFilter lines;
    lines.start = kMay1;
    lines.end = kMay31;
    lines.allLines = false;
    lines.lines = {"2"};
    EXPECT_EQ(rows(LinePrintQuery(lines), {"CallNumb"}), QStringList({"8029222"}));
    lines.lines = {"2) or (1=1"};
    EXPECT_EQ(rows(LinePrintQuery(lines), {"CallNumb"}), QStringList());
}

TEST_F(ReportQueries, VariablesOfEachKindOfReport)
{
    const auto values = [](const char *name, const ReportRequest &request, const QString &org,
                           const QString &numbers = {}) {
        QStringList out;
        for (const auto &[n, v] : ReportVariableValues(*FindReport(name), request, org, numbers))
            out << n + "=" + v.toString();
        return out.join(' ');
    };
    const ReportRequest may{kMay1, kMay31, "1", 2009, {}, {}};
    EXPECT_EQ(values("printGroupDeps", may, "Север"),
              "organization=Север dataS=01.05.2009 dataPo=31.05.2009 summa=0 total=0");
    EXPECT_EQ(values("printDep_sum", may, ""), "organization= dataS=01.05.2009 dataPo=31.05.2009");
    EXPECT_EQ(values("rooms", may, "Север"), "organization=Север dataS=01.05.2009 dataPo=31.05.2009 total=0");
    EXPECT_EQ(values("printMobile", may, "Север"),
              "organization= dataS=01.05.2009 dataPo=31.05.2009 D1=01.05.09 D2=31.05.09");
    EXPECT_EQ(values("printYearRegion", may, "Север"), "organization=Север year=2009 год summa=0 total=0");
    EXPECT_EQ(values("printGroupSotr", may, ""), "organization= dataS=01.05.09 dataPo=31.05.09");
    EXPECT_EQ(values("printSotr_mask", {}, "Юг", "8017,2"),
              "organization=Юг numbers=8017,2 dataS= dataPo= summa=0 total=0");

    const struct {
        const char *report;
        const char *text;
        int timeout;
    } empty[] = {
        {"printDep_sum", "За период c \"01.05.2009\" по \"31.05.2009\" записей по данному запросу не найдено", 10},
        {"printGroupSotr", "За период c \"01.05.09\" по \"31.05.09\" записей по данному запросу не найдено", 0},
        {"rooms", "За период c \"01.05.2009\" по \"31.05.2009\" ничего не найдено", 10},
        {"printMobile", "За период с \"01.05.09\" по \"31.05.09\" ничего не найдено", 10},
        {"printYearRegion", "За период за \"2009 год\" ничего не найдено", 10},
        {"mainGrid", "Записей по данному запросу не найдено", 10},
        {"printSotr_mask", " Ничего не найдено ", 10},
    };
    for (const auto &c : empty) {
        const EmptyReportMessage m = EmptyReportText(*FindReport(c.report), may);
        EXPECT_EQ(m.caption, " Печать ");
        EXPECT_EQ(m.text, c.text) << c.report;
        EXPECT_EQ(m.timeoutSeconds, c.timeout) << c.report;
    }

    EXPECT_EQ(OrganisationName(db(), "1"), "Север");
    EXPECT_EQ(OrganisationName(db(), "all"), "");
    EXPECT_EQ(FindReport("PRINTDEP_SUM")->templateFile, "printDep_sum.frf");
    EXPECT_EQ(FindReport("nosuch"), nullptr);
}

} // namespace browsing

namespace browsing {

// The same statements on a server with a stock installation's settings (utf8mb4): the
// year report's temporary table takes the Russian month names, a summary groups the
// Russian names.
class ReportQueriesOnAStockServer : public StockServerSuite {};

TEST_F(ReportQueriesOnAStockServer, YearAndSummaryReportsKeepTheirRussianTexts)
{
    db().ExecSql("delete from ats_people");
    db().ExecSql("delete from ats_phone");
    db().ExecSql("insert into ats_people (id_people, name, ext) values (7, 'Иванов', 101)");
    db().ExecSql("insert into ats_phone (ats_DateTime, org, owner_ext, IncomingMark, CallNumb, SpeakTimeSec, "
                 "ring_money) values ('2009-05-01 00:00:00', 1, 7, '', '8017111', 60, 1.5), "
                 "('2009-05-31 23:59:59', 1, 7, '', '8017222', 30, 2)");
    QStringList months;
    RunReportStatements(db(), YearReportStatements(2009, "all"), [&](const QString &select) {
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, select, true);
        while (q.next())
            months << q.value("month").toString() + '/' + q.value("kol").toString();
    });
    EXPECT_EQ(months, QStringList({"МАЙ/2"}));

    QSqlQuery q = db().newQuery();
    db().OpenSql(q, SummaryQuery(3, kMay1, kMay31, "all"), true);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("pe_name").toString(), "Иванов");
    EXPECT_EQ(q.value("dp_name").toString(), "Не указан");
    EXPECT_EQ(q.value("kol").toInt(), 2);
}

} // namespace browsing
