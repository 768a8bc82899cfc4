// The check of the call database: the server's verdicts, the mending and the employees' report.
#include "administration/maintenance/core/dbcheck.h"
#include "support/testdb.h"

namespace maintenance {

TEST(TableCheck, VerdictOfTheServersRows)
{
    const struct {
        QList<CheckRow> rows;
        bool sound;
        const char *message;
    } cases[] = {
        {{{"status", "OK"}}, true, ""},
        {{{"note", "The storage engine for the table doesn't support check"}}, true, ""},
        {{{"status", "Table is already up to date"}}, true, ""},
        {{{"warning", "1 client is using or hasn't closed the table properly"}, {"status", "OK"}}, true, ""},
        {{{"error", "Table upgrade required"}, {"status", "Operation failed"}},
         false,
         "Table upgrade required; Operation failed"},
        {{{"warning", "Size of datafile is: 100"}, {"error", "Corrupt"}}, false, "Size of datafile is: 100; Corrupt"},
        {{}, false, "нет ответа проверки"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CheckRowsSound(c.rows), c.sound) << c.message;
        if (!c.sound) {
            EXPECT_EQ(CheckRowsMessage(c.rows), QString::fromUtf8(c.message));
        }
    }
    EXPECT_TRUE(EngineRepairs("MyISAM"));
    EXPECT_TRUE(EngineRepairs("Aria"));
    EXPECT_FALSE(EngineRepairs("InnoDB"));
    EXPECT_FALSE(EngineRepairs(""));
}

TEST(TableCheck, ReportTextNamesTheFaultyTables)
{
    CheckReport report;
    EXPECT_TRUE(report.text().isEmpty());
    report.problems << TableProblem{"ats_cdr", "Corrupt", "REPAIR TABLE `ats_cdr`", true}
                    << TableProblem{"ats_phone", "Wrong key", "OPTIMIZE TABLE `ats_phone`", false};
    report.employees = "Не указан отдел для тел. номеров:\r\n101\r\n";
    EXPECT_EQ(report.text(), "Проверка нашла неисправности в таблицах:\r\n"
                             "ats_cdr: Corrupt - исправлено (REPAIR TABLE `ats_cdr`)\r\n"
                             "ats_phone: Wrong key - не исправлено (OPTIMIZE TABLE `ats_phone`)\r\n"
                             "Не указан отдел для тел. номеров:\r\n101\r\n");
    EXPECT_FALSE(report.allSound());
}

class DatabaseCheck : public DatabaseSuite {};

TEST_F(DatabaseCheck, EveryTableCheckedAndEmployeesWithoutReferencesReported)
{
    db().ExecSql("delete from ats_people");
    db().ExecSql("insert into ats_people (name, ext, doljnost, division, departm, Org) values "
                 "('Анна', 101, 0, 1, 0, 1), ('Борис', 102, 0, 2, 0, 1), ('Вера', 103, 3, 2, 4, 1)");
    // A table of an engine that mends with REPAIR checks like the others.
    db().ExecSql("create table check_myisam (id int primary key) engine=MyISAM");
    QList<std::pair<int, int>> steps;
    const CheckReport report = CheckDatabase(db(), UserRight::Administrator,
                                             [&steps](int done, int total) { steps << std::pair(done, total); });
    const qint64 tables =
        db().SelectInt("select count(*) from information_schema.tables where table_schema=database()");
    EXPECT_EQ(report.tables, tables);
    ASSERT_EQ(steps.size(), tables + 1);
    EXPECT_EQ(steps.first(), std::pair(1, int(tables)));
    EXPECT_EQ(steps.last(), std::pair(0, int(tables))); // back to the start at the end
    EXPECT_TRUE(report.problems.isEmpty());
    EXPECT_TRUE(report.allSound());
    EXPECT_EQ(report.employees, "Не указана должность для тел. номеров:\r\n101,102\r\n"
                                "Не указан департамент для тел. номеров:\r\n101,102\r\n");
    EXPECT_EQ(report.text(), report.employees);

    db().ExecSql("update ats_people set doljnost=1, departm=1");
    EXPECT_TRUE(EmployeesWithoutReferences(db()).isEmpty());
    db().ExecSql("drop table check_myisam");
}

TEST_F(DatabaseCheck, ClearingsEmptyTheirTablesOnly)
{
    db().ExecSql("insert into ats_cdr (IntNumb) values (101)");
    db().ExecSql("insert into ats_phone (IntNumb) values (101)");
    ClearWorkTable(db(), UserRight::Administrator);
    EXPECT_EQ(db().SelectInt("select count(*) from ats_phone"), 0);
    EXPECT_EQ(db().SelectInt("select count(*) from ats_cdr"), 1);
    db().ExecSql("insert into ats_phone (IntNumb) values (101)");
    ClearAllCallTables(db(), UserRight::Administrator);
    EXPECT_EQ(db().SelectInt("select count(*) from ats_phone"), 0);
    EXPECT_EQ(db().SelectInt("select count(*) from ats_cdr"), 0);
}

} // namespace maintenance
