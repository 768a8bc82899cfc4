// talvora check-db, upgrade-db and run-script against a real database.
#include "shared/core/cp1251.h"
#include "shared/core/inifile.h"
#include "support/programrun.h"
#include "support/testdb.h"

#include <QFile>
#include <QTemporaryDir>

namespace talvora {

namespace {

ProgramRun talvora(const QStringList &args)
{
    return RunProgram(QStringLiteral(TALVORA_BIN), args);
}

} // namespace

class MaintenanceJobs : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        if (TestDatabase::serverSettings().port <= 0)
            GTEST_SKIP() << "the test server has no TCP port";
        ConnectionSettings s = TestDatabase::serverSettings();
        s.database = tdb().name();
        IniFile admin(m_home.path() + "/Setting/admin.ini", true);
        ASSERT_TRUE(s.toIni(admin));
    }
    ProgramRun run(QStringList args) { return talvora(args << "--home" << m_home.path()); }
    QString scriptFile(const QByteArray &text)
    {
        const QString path = m_home.path() + "/script.sql";
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    QTemporaryDir m_home;
};

TEST_F(MaintenanceJobs, CheckPrintsTheReportOfTheWindow)
{
    db().ExecSql("delete from ats_people");
    db().ExecSql("insert into ats_people (name, ext, doljnost, division, departm, org) values "
                 "('Анна', 101, 1, 1, 1, 0), ('Борис', 102, 1, 1, 1, 0)");
    const ProgramRun r = run({"check-db"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Не указана организация для тел. номеров:\n101,102\ntables checked: "))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("Проверка базы данных: Выполнено!\n")) << r.out.toStdString();
    EXPECT_EQ(run({"check-db", "extra"}).status, 2);
}

TEST_F(MaintenanceJobs, UpgradeOfAnOldDatabaseTwiceInARow)
{
    db().ExecSql("alter table ats_phone drop column Line_Numb_orig");
    db().ExecSql("alter table ats_template drop column clip");
    for (int i = 0; i < 2; ++i) {
        const ProgramRun r = run({"upgrade-db"});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, "Обновление структуры базы данных: Выполнено!\n");
        EXPECT_TRUE(db().ColumnExists("ats_phone", "Line_Numb_orig"));
        EXPECT_TRUE(db().ColumnExists("ats_template", "clip"));
    }
}

TEST_F(MaintenanceJobs, ScriptRunsLikeTheWindowAndStopsAtTheFirstRefusal)
{
    db().ExecSql("drop table if exists cli_t");
    db().ExecSql("create table cli_t (id int primary key, txt varchar(40)) default charset=cp1251");
    const struct {
        const char *script;
        int status;
        const char *out;
        const char *err; // start of standard error
        qint64 rows;
    } cases[] = {
        {"insert into cli_t values (1, \"a \\\"b\\\"; c\");\n\ninsert into cli_t values (2, 'x');\nselect 1", 0,
         "Ok:1,-> insert into cli_t values (1, \"a \\\"b\\\"; c\")\nOk:1,-> insert into cli_t values (2, 'x')\n"
         "Выполнено \"2\" скриптов.\n",
         "", 2},
        {"delete from cli_t where id=2; insert into cli_t values (1, 'dup'); delete from cli_t;", 1,
         "Ok:1,-> delete from cli_t where id=2\n", "Ошибка выполнения скрипта: Duplicate entry", 1},
        {"delete from cli_t", 1, "", "Выполнение скрипта: Не найдено", 1},
    };
    for (const auto &c : cases) {
        const ProgramRun r = run({"run-script", scriptFile(c.script)});
        EXPECT_EQ(r.status, c.status) << c.script;
        EXPECT_EQ(r.out, QString::fromUtf8(c.out)) << c.script;
        EXPECT_EQ(r.err.left(QString::fromUtf8(c.err).size()), QString::fromUtf8(c.err))
            << c.script << ": " << r.err.toStdString();
        EXPECT_EQ(db().SelectInt("select count(*) from cli_t"), c.rows) << c.script;
    }
    EXPECT_EQ(db().SelectText("select txt from cli_t where id=1"), "a \"b\"; c");
    EXPECT_EQ(run({"run-script", m_home.path() + "/missing.sql"}).status, 1);
    EXPECT_EQ(run({"run-script"}).status, 2);
}

// A script file of code page 1251 (the product's own) keeps its Cyrillic, as one in UTF-8
// with or without a byte-order mark does; a quote left open sends nothing and says where.
TEST_F(MaintenanceJobs, ScriptFilesInCodePage1251AndAnOpenQuote)
{
    db().ExecSql("drop table if exists cli_t");
    db().ExecSql("create table cli_t (id int primary key, txt varchar(40)) default charset=cp1251");
    const QString text = QStringLiteral("Счёт №5 «Ёж»");
    const QString sql = QStringLiteral("insert into cli_t values (%1, '") + text + QStringLiteral("');\n");
    const QByteArray files[] = {cp1251::encode(sql.arg(1)), sql.arg(2).toUtf8(), "\xEF\xBB\xBF" + sql.arg(3).toUtf8()};
    for (const QByteArray &file : files) {
        const ProgramRun r = run({"run-script", scriptFile(file)});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
    }
    EXPECT_EQ(db().SelectText("select group_concat(txt order by id separator '|') from cli_t"),
              QStringList({text, text, text}).join('|'));

    const ProgramRun open =
        run({"run-script", scriptFile("delete from cli_t where id=1;\ninsert into cli_t values (4, 'x);\n"
                                      "delete from cli_t;\n")});
    EXPECT_EQ(open.status, 1);
    EXPECT_TRUE(open.err.contains(QStringLiteral("Не закрыта кавычка ' (строка 2)"))) << open.err.toStdString();
    EXPECT_TRUE(open.out.isEmpty()) << open.out.toStdString();
    EXPECT_EQ(db().SelectInt("select count(*) from cli_t"), 3);
}

} // namespace talvora
