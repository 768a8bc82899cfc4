// SQL scripts typed by hand: cut into statements and sent as typed.
#include "administration/maintenance/core/sqlscript.h"
#include "shared/core/apperror.h"
#include "shared/core/cp1251.h"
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
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitScriptStatements(QString::fromUtf8(c.script)), c.statements) << c.script;
}

// A quote or a comment left open is an error naming its line: nothing of the script is
// sent (before, everything after the quote was dropped without a word).
TEST(ScriptStatements, AnOpenQuoteOrCommentStopsTheScript)
{
    const struct {
        const char *script;
        const char *error;
    } cases[] = {
        {"select 'open; text", "Не закрыта кавычка ' (строка 1)"},
        {"insert into t values (1);\ninsert into t values ('a);\ndelete from t;", "Не закрыта кавычка ' (строка 2)"},
        {"select \"x;\nselect 2;", "Не закрыта кавычка \" (строка 1)"},
        {"select 1;\n\nselect `a;", "Не закрыта кавычка ` (строка 3)"},
        {"select 'it\\'s;", "Не закрыта кавычка ' (строка 1)"},
        {"select 1; /* to the end; select 2;", "Не закрыт комментарий /* (строка 1)"},
    };
    for (const auto &c : cases) {
        try {
            SplitScriptStatements(QString::fromUtf8(c.script));
            ADD_FAILURE() << "no error: " << c.script;
        } catch (const AppError &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.error)) << c.script;
        }
    }
    // Inside a comment or another quote a quote opens nothing.
    EXPECT_EQ(SplitScriptStatements("select 1; -- it's\nselect \"it's\"; # don't\n"),
              QStringList({"select 1", "-- it's\nselect \"it's\""}));
}

// A script file is code page 1251 unless it is UTF-8 (with a byte-order mark, or valid
// UTF-8 with a character beyond ASCII).
TEST(ScriptStatements, ScriptFilesAreCodePage1251OrUtf8)
{
    const QString text = QStringLiteral("insert into t values ('Ёлка, №5');");
    EXPECT_EQ(DecodeScriptFile(cp1251::encode(text)), text);
    EXPECT_EQ(DecodeScriptFile(text.toUtf8()), text);
    EXPECT_EQ(DecodeScriptFile("\xEF\xBB\xBF" + text.toUtf8()), text);
    EXPECT_EQ(DecodeScriptFile("select 1;"), QStringLiteral("select 1;"));
}

// The query of a report: one statement that reads.
TEST(ScriptStatements, AReportQueryIsOneReadingStatement)
{
    const struct {
        const char *text;
        const char *statement; // empty: refused
        const char *error;     // part of the refusal
    } cases[] = {
        {"select * from ats_phone", "select * from ats_phone", ""},
        {"  select 1 ;  \n", "select 1", ""},
        {"/* the month */ SELECT 'a;b', `x;y` from t -- end;\n", "/* the month */ SELECT 'a;b', `x;y` from t -- end;",
         ""},
        {"with p as (select 1) select * from p", "with p as (select 1) select * from p", ""},
        {"(select 1) union (select 2)", "(select 1) union (select 2)", ""},
        {"show tables", "show tables", ""},
        {"select 1; drop table ats_phone", "", "one statement only: the query holds 2 statements"},
        {"select 1;;drop table ats_phone;", "", "holds 2 statements"},
        {"select ';' ; delete from ats_phone", "", "holds 2 statements"},
        {"delete from ats_phone", "", "only a query that reads"},
        {"/* select */ update ats_phone set IntNumb=0", "", "only a query that reads"},
        {"select * from ats_phone into outfile '/tmp/x'", "", "writes no file (INTO OUTFILE)"},
        {"select 1 into DumpFile '/tmp/x'", "", "writes no file (INTO DUMPFILE)"},
        {"select 'into outfile' as `into`", "select 'into outfile' as `into`", ""},
        {"select 1 /*! ; drop table ats_phone */", "", "no executable comment"},
        {"select 1 /*M!100000 , 2 */", "", "no executable comment"},
        {"select '/*!' /* ! */", "select '/*!' /* ! */", ""},
        {"select 'open", "", "Не закрыта кавычка"},
        {" -- nothing\n ;", "", "holds no statement"},
    };
    for (const auto &c : cases) {
        try {
            EXPECT_EQ(ReadOnlyStatement(QString::fromUtf8(c.text)), QString::fromUtf8(c.statement)) << c.text;
            EXPECT_STRNE(c.statement, "") << "accepted: " << c.text;
        } catch (const AppError &e) {
            EXPECT_STREQ(c.statement, "") << c.text << ": " << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.error))) << c.text << ": " << e.text().toStdString();
        }
    }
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
        db().ExecSql("delete from ats_bind_state");
        db().ExecSql("insert into ats_bind_state (id, last_phone) values (1, 10)");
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
        // the script may have changed calls: the next import binds every call
        EXPECT_EQ(db().SelectInt("select written_by from ats_bind_state"), c.executed > 0 ? 2 : 0) << c.script;
        const QStringList log = tdb().logLines();
        ASSERT_EQ(log.size(), c.executed) << c.script;
        EXPECT_EQ(log.first().section(", ", 1), "Выполнение срипта: \"" + output.first().mid(8).chopped(1) + "\"")
            << log.first().toStdString();
    }
}

// A report's query runs in a transaction that refuses every write, on a session that reads
// quotes and backslashes as the statement check does, whatever mode the session had.
TEST_F(ScriptRunSuite, AReadOnlyTransactionRefusesWritesAndReadsQuotesAsTheCheck)
{
    db().ExecSql("insert into script_t values (1, 'a')");
    db().ExecSql("set session sql_mode='NO_BACKSLASH_ESCAPES,ANSI_QUOTES,NO_ENGINE_SUBSTITUTION'");
    {
        ReadOnlyTransaction readOnly(db());
        EXPECT_EQ(db().SelectText("select @@session.sql_mode"), "NO_ENGINE_SUBSTITUTION");
        EXPECT_EQ(db().SelectText("select 'it\\'s'"), "it's");
        EXPECT_THROW(db().ExecSql("delete from script_t"), AppError);
        EXPECT_THROW(db().ExecSql("insert into script_t values (2, 'b')"), AppError);
    }
    db().ExecSql("set session sql_mode=@@global.sql_mode");
    EXPECT_EQ(rows(), QStringList{"1=a"});
    EXPECT_TRUE(tdb().logLines().join('\n').contains("READ ONLY")) << tdb().logLines().join('\n').toStdString();
}

} // namespace maintenance
