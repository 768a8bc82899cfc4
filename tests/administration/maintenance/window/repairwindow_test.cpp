// The maintenance window "Системные" and the script window on a real database.
#include "administration/admin/core/login.h"
#include "administration/maintenance/window/repairwindow.h"
#include "administration/maintenance/window/runscripts.h"
#include "shared/core/apperror.h"
#include "support/messagerecorder.h"
#include "support/testdb.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

namespace maintenance {

namespace {

// A box's text as the window gave it (the timed box puts a line break before it).
QString said(const MessageRequest &box)
{
    return box.text.startsWith("\r\n") && !box.plain ? box.text.mid(2) : box.text;
}

} // namespace

class RepairWindow : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        admin::CurrentUserIsAdmin = true; // the window is an administrator's (its menu asks)
        db().ExecSql("delete from ats_phone");
        db().ExecSql("delete from ats_cdr");
        db().ExecSql("insert into ats_cdr (IntNumb) values (101), (102)");
        db().ExecSql("insert into ats_phone (IntNumb) values (101), (102)");
        tdb().clearLog();
    }
    void TearDown() override
    {
        admin::CurrentUserIsAdmin = false;
        DatabaseSuite::TearDown();
    }
    qint64 count(const char *table) { return db().SelectInt(QStringLiteral("select count(*) from ") + table); }
};

TEST_F(RepairWindow, ClearingButtonsStayInertUntilCtrlDel)
{
    MessageRecorder messages(mrYes);
    int refreshed = 0;
    TfrmRepair w(db(), [&refreshed] { ++refreshed; });
    w.show();
    EXPECT_FALSE(w.clearAllButton()->isEnabled());
    EXPECT_FALSE(w.clearWorkButton()->isEnabled());
    QTest::mouseClick(w.clearAllButton(), Qt::LeftButton);
    w.btnDelAllClick();
    w.btnDelWorkTableClick();
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(count("ats_phone"), 2);
    EXPECT_EQ(count("ats_cdr"), 2);

    QTest::keyClick(&w, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(w.clearAllButton()->isEnabled());
    EXPECT_TRUE(w.clearWorkButton()->isEnabled());

    // The working table alone: the raw calls stay for the next import.
    QTest::mouseClick(w.clearWorkButton(), Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].caption, "Очистка рабочей таблицы звонков");
    EXPECT_EQ(said(messages.shown[0]), "Хотите очистить рабочую таблицу звонков\r\nПродолжить?");
    EXPECT_TRUE(messages.shown[1].plain);
    EXPECT_EQ(said(messages.shown[1]),
              "Очистка рабочей таблицы выполнена. Проведите обновление звонков из входящей таблицы");
    EXPECT_EQ(count("ats_phone"), 0);
    EXPECT_EQ(count("ats_cdr"), 2);
    EXPECT_EQ(refreshed, 1);

    // All tables: "No" keeps them, "Yes" empties both.
    db().ExecSql("insert into ats_phone (IntNumb) values (101)");
    messages.shown.clear();
    messages.answer = mrNo;
    QTest::mouseClick(w.clearAllButton(), Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(said(messages.shown[0]), "В базе данных не останется ни одного звонка\r\nПродолжить?");
    EXPECT_EQ(count("ats_phone"), 1);
    messages.answer = mrYes;
    QTest::mouseClick(w.clearAllButton(), Qt::LeftButton);
    EXPECT_EQ(said(messages.shown.last()), "Очистка выполнена");
    EXPECT_EQ(count("ats_phone"), 0);
    EXPECT_EQ(count("ats_cdr"), 0);
    EXPECT_EQ(refreshed, 2);

    // A new window starts with the buttons off again.
    TfrmRepair again(db(), {});
    EXPECT_FALSE(again.clearAllButton()->isEnabled());
}

TEST_F(RepairWindow, CheckReportsTheEmployeesWithoutReferences)
{
    db().ExecSql("delete from ats_people");
    db().ExecSql("insert into ats_people (name, ext, doljnost, division, departm, org) values "
                 "('Анна', 101, 0, 0, 0, 1), ('Борис', 102, 0, 2, 0, 1)");
    MessageRecorder messages(mrOk);
    TfrmRepair w(db(), {});
    QTest::mouseClick(w.checkButton(), Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_TRUE(messages.shown[0].plain);
    EXPECT_EQ(said(messages.shown[0]), "Не указана должность для тел. номеров:\r\n101,102\r\n"
                                       "Не указан отдел для тел. номеров:\r\n101\r\n"
                                       "Не указан департамент для тел. номеров:\r\n101,102\r\n");
    EXPECT_EQ(messages.shown[1].caption, "Проверка базы данных");
    EXPECT_EQ(said(messages.shown[1]), "   Выполнено!   ");
    EXPECT_EQ(w.progressBar()->value(), 0);
    EXPECT_TRUE(tdb().logLines().isEmpty());
}

TEST_F(RepairWindow, UpgradeOfAnOldDatabaseTwiceInARow)
{
    db().ExecSql("alter table ats_phone drop column moneyTarif");
    db().ExecSql("alter table phonemask drop column id_zone");
    db().ExecSql("alter table phonemask modify costDay float");
    db().ExecSql("drop table room");
    MessageRecorder messages(mrOk);
    TfrmRepair w(db(), {});
    for (int run = 0; run < 2; ++run) {
        messages.shown.clear();
        QTest::mouseClick(w.upgradeButton(), Qt::LeftButton);
        ASSERT_EQ(messages.shown.size(), 1) << run;
        EXPECT_EQ(messages.shown[0].caption, "Обновление структуры базы данных");
        EXPECT_EQ(said(messages.shown[0]), "   Выполнено!   ");
        EXPECT_TRUE(db().ColumnExists("ats_phone", "moneyTarif"));
        EXPECT_TRUE(db().ColumnExists("phonemask", "id_zone"));
        EXPECT_TRUE(db().TableExists("room"));
        EXPECT_EQ(db().SelectText("select data_type from information_schema.columns where table_schema=database() "
                                  "and table_name='phonemask' and column_name='costDay'"),
                  "double");
    }
    EXPECT_EQ(db().SelectInt("select count(*) from room"), 1);
    EXPECT_TRUE(tdb().logLines().isEmpty()) << tdb().logLines().join('\n').toStdString();
}

TEST_F(RepairWindow, ScriptWindowRunsWhatItShowedAndStopsAtTheFirstRefusal)
{
    db().ExecSql("drop table if exists script_w");
    db().ExecSql("create table script_w (id int primary key, txt varchar(40)) default charset=cp1251");
    MessageRecorder messages(mrYes);
    TfrmRunScripts w(db());
    w.show();

    // Quotes and colons are typed as they are: the script memo has no key filter.
    w.scriptMemo()->setFocus();
    QTest::keyClicks(w.scriptMemo(), "'\\:");
    EXPECT_EQ(w.scriptMemo()->toPlainText(), "'\\:");

    w.scriptMemo()->setPlainText("insert into script_w values (1, \"a \\\"b\\\"; c\");\n\n"
                                 "insert into script_w values (2, '10:30');\nselect 1");
    w.runAction()->trigger();
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(said(messages.shown[0]), "Выполнить скрипт");
    EXPECT_EQ(said(messages.shown[1]), "Найдено \"2\" Выполнить скрипты?\r\n"
                                       "insert into script_w values (1, \"a \\\"b\\\"; c\")\r\n"
                                       "insert into script_w values (2, '10:30')");
    EXPECT_EQ(w.outputMemo()->toPlainText(), "Ok:1,-> insert into script_w values (1, \"a \\\"b\\\"; c\")\n"
                                             "Ok:1,-> insert into script_w values (2, '10:30')\n"
                                             "Выполнено \"2\" скриптов.");
    EXPECT_EQ(db().SelectText("select txt from script_w where id=1"), "a \"b\"; c");

    // A single statement without ';' is not found; "No" at the first question runs nothing.
    messages.shown.clear();
    w.scriptMemo()->setPlainText("delete from script_w");
    w.runAction()->trigger();
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(said(messages.shown[1]), "Не найдено");
    EXPECT_EQ(messages.shown[1].kind, mtError);
    messages.answer = mrNo;
    w.scriptMemo()->setPlainText("delete from script_w;");
    w.runAction()->trigger();
    EXPECT_EQ(db().SelectInt("select count(*) from script_w"), 2);

    // The refused statement ends the run; the ones before it stay done.
    messages.answer = mrYes;
    messages.shown.clear();
    w.scriptMemo()->setPlainText("delete from script_w where id=2; insert into script_w values (1, 'x'); "
                                 "delete from script_w;");
    w.runAction()->trigger();
    ASSERT_EQ(messages.shown.size(), 3);
    EXPECT_TRUE(messages.shown[2].plain);
    EXPECT_TRUE(said(messages.shown[2]).startsWith("Ошибка выполнения скрипта: Duplicate entry"))
        << said(messages.shown[2]).toStdString();
    EXPECT_EQ(w.outputMemo()->toPlainText(), "Ok:1,-> delete from script_w where id=2\n");
    EXPECT_EQ(db().SelectInt("select count(*) from script_w"), 1);
}

} // namespace maintenance
