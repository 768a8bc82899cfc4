// SQL scripts typed by hand: cut into statements and sent as typed.
#include "administration/maintenance/core/sqlscript.h"
#include "support/testdb.h"

#include <QSqlQuery>

namespace maintenance {

TEST(ScriptStatements, CutAtSemicolonsOutsideQuotesAndComments)
{
    const struct {
        const char *script;
        QStringList statements;
    } cases[] = {
        {"select 1; select 2;", {"select 1", "select 2"}},
        {"select 1; select 2", {"select 1"}}, // text after the last ';' is not sent
        {"select 1", {}},
        {"\r\n\r\n  select 1 ;\r\n\r\n\t;  \r\n select 2;\r\n\r\n", {"select 1", "select 2"}},
        {"insert into t values ('a;b'); select 2;", {"insert into t values ('a;b')", "select 2"}},
        {"insert into t values (\"x\\\";y\"); select 2;", {"insert into t values (\"x\\\";y\")", "select 2"}},
        {"insert into t values ('it''s;'); select `a;b` from t;",
         {"insert into t values ('it''s;')", "select `a;b` from t"}},
        {"select 1; -- done; really\nselect 2; # and ; this\n/* ; */ select 3;",
         {"select 1", "-- done; really\nselect 2", "# and ; this\n/* ; */ select 3"}},
        {"select 1; -- only a comment;\n;", {"select 1"}},
        {"select 1--1; select 2;--\n", {"select 1--1", "select 2"}},
        {"select 'open; text", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitScriptStatements(QString::fromUtf8(c.script)), c.statements) << c.script;
}

TEST(ScriptStatements, TheQuestionShowsExactlyWhatRuns)
{
    EXPECT_EQ(ScriptConfirmationText({"select 1", "select 2"}),
              "Найдено \"2\" Выполнить скрипты?\r\nselect 1\r\nselect 2");
    EXPECT_EQ(ScriptOkLine(3, "delete from t"), "Ok:3,-> delete from t\n");
    EXPECT_EQ(ScriptDoneLine(2), "Выполнено \"2\" скриптов.");
}

class ScriptRunSuite : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        db().ExecSql("drop table if exists script_t");
        db().ExecSql("create table script_t (id int primary key, txt varchar(40)) default charset=cp1251");
        tdb().clearLog();
    }
    QStringList rows()
    {
        QStringList out;
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, "select id, txt from script_t order by id", true);
        while (q.next())
            out << q.value(0).toString() + "=" + q.value(1).toString();
        return out;
    }
};

TEST_F(ScriptRunSuite, StatementsRunAsTypedUntilTheFirstRefusal)
{
    const struct {
        const char *script;
        int executed;
        bool failed;
        QStringList rows;
        QStringList output;
    } cases[] = {
        {"insert into script_t values (1,'a');\r\ninsert into script_t values (2,'b');",
         2,
         false,
         {"1=a", "2=b"},
         {"Ok:1,-> insert into script_t values (1,'a')\n", "Ok:1,-> insert into script_t values (2,'b')\n"}},
        {"insert into script_t values (1,'a');\r\ninsert into script_t values (2,'b')",
         1,
         false,
         {"1=a"},
         {"Ok:1,-> insert into script_t values (1,'a')\n"}},
        {"insert into script_t values (1,'a;b');",
         1,
         false,
         {"1=a;b"},
         {"Ok:1,-> insert into script_t values (1,'a;b')\n"}},
        {"insert into script_t values (1,\"say \\\"hi\\\"\");",
         1,
         false,
         {"1=say \"hi\""},
         {"Ok:1,-> insert into script_t values (1,\"say \\\"hi\\\"\")\n"}},
        {"insert into script_t values (1,'a'); insert into script_t values (1,'dup'); insert into script_t values "
         "(3,'c');",
         1,
         true,
         {"1=a"},
         {"Ok:1,-> insert into script_t values (1,'a')\n"}},
    };
    for (const auto &c : cases) {
        db().ExecSql("delete from script_t");
        tdb().clearLog();
        QStringList output;
        const ScriptRun run =
            RunScriptStatements(db(), UserRight::Administrator, SplitScriptStatements(QString::fromUtf8(c.script)),
                                db().log(), [&output](const QString &line) { output << line; });
        EXPECT_EQ(run.executed, c.executed) << c.script;
        EXPECT_EQ(run.failed, c.failed) << c.script;
        EXPECT_EQ(run.failed, run.error.contains("Duplicate entry")) << run.error.toStdString();
        EXPECT_EQ(rows(), c.rows) << c.script;
        EXPECT_EQ(output, c.output) << c.script;
        const QStringList log = tdb().logLines();
        ASSERT_EQ(log.size(), c.executed) << c.script;
        EXPECT_EQ(log.first().section(", ", 1), "Выполнение срипта: \"" + output.first().mid(8).chopped(1) + "\"")
            << log.first().toStdString();
    }
}

} // namespace maintenance
