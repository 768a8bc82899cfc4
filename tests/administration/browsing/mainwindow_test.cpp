// The main window on a real database: the list, periods, organisations, the jobs started from it.
#include "apphome.h"
#include "calendar.h"
#include "callimport.h"
#include "datagrid.h"
#include "login.h"
#include "mainwindow.h"
#include "perioddialog.h"
#include "ratingdata.h"
#include "ratingrun.h"
#include "searchwindows.h"
#include "sprcodes.h"
#include "sqlgridmodel.h"
#include "testdb.h"
#include "timedmessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Collects the program's message requests in `shown` and answers them with mrOk until a test sets
// `answer`. Tests declare it before the window, so it is destroyed after the window and also
// records a box raised by the window's destructor.
struct Messages : MessageRecorder {
    Messages() : MessageRecorder(mrOk) {}
};

// Gives noon of a day counted from the current date, as the text of an SQL datetime: today(-40) is
// noon forty days ago. A fixed noon keeps the calls away from the edges of a day, where a period's
// bounds would matter.
QString today(int addDays = 0)
{
    return QDateTime(QDate::currentDate().addDays(addDays), QTime(12, 0)).toString("yyyy-MM-dd hh:mm:ss");
}

} // namespace

class MainWindow : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        apphome::set(tdb().home());
        db().ExecSql("delete from ats_org");
        db().ExecSql("delete from ats_phone");
        db().ExecSql("insert into ats_org (id, NameOrg, current) values (1, 'Alpha', 0), (2, 'Beta', 0)");
        db().ExecSql(QString("insert into ats_phone (ats_DateTime, org, CallNumb, SpeakTimeSec) values "
                             "('%1', 1, '81001', 600), ('%2', 2, '17', 30), ('2001-02-03 10:00:00', 1, '18', 5)")
                         .arg(today(), today(-40)));
        CurrentUserName = "Admin";
        CurrentUserIsAdmin = true;
    }
    QStringList rows(TfrmMain &w)
    {
        QStringList out;
        for (int r = 0; r < w.qrMain->rowCount(); ++r)
            out << w.qrMain->value(r, "CallNumb").toString();
        out.sort();
        return out;
    }
};

TEST_F(MainWindow, StartPeriodsAndOrganisations)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    EXPECT_EQ(w.cbbOrg->count(), 3);
    EXPECT_EQ(w.cbbOrg->itemText(0), "<ВСЕ>");
    EXPECT_EQ(rows(w), QStringList({"81001"}));
    EXPECT_TRUE(w.windowTitle().startsWith("Talvora. Всего звонков: 3 (03.02.01-"));
    EXPECT_EQ(w.panel[4]->text(), "DB: \"" + db().databaseName() + "\" user: \"Admin\"");
    EXPECT_EQ(w.grMain->footerText("SpeakTimeSec").remove(' '), "600");
    EXPECT_EQ(w.grMain->footerText("SpeakTimeMin"), "00:10:00");

    w.periodMenuClick(ptAll);
    EXPECT_EQ(rows(w), QStringList({"17", "18", "81001"}));
    EXPECT_TRUE(w.panel[2]->text().startsWith("Выбран период:  с 01.01.2000 по "));
    w.cbbOrg->setCurrentIndex(2); // Beta
    w.btnRefreshClick();
    EXPECT_EQ(rows(w), QStringList({"17"}));
    w.periodMenuClick(ptYesterday);
    EXPECT_TRUE(rows(w).isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());

    // Fifteen toolbar buttons; windows of later versions are disabled with a hint.
    for (int tag = 1; tag <= 15; ++tag)
        ASSERT_NE(w.toolButton(tag), nullptr) << tag;
    EXPECT_EQ(w.toolButton(15)->toolTip(), "Тарифицировать звонки (F7)");
    ASSERT_NE(w.menuAction("N_settings"), nullptr);
    EXPECT_FALSE(w.menuAction("N_settings")->isEnabled());
    EXPECT_EQ(w.menuAction("N_settings")->toolTip(), LaterWindowHint());
}

TEST_F(MainWindow, EmptyOrganisationsRefusesToLoad)
{
    db().ExecSql("delete from ats_org");
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    EXPECT_EQ(w.cbbOrg->count(), 0);
    EXPECT_FALSE(w.qrMain->isOpen());
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].caption, "Заполнение списка организаций");
    EXPECT_EQ(messages.shown[1].caption, "Список организаций");
}

TEST_F(MainWindow, RatingRefusedToANonAdministrator)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    bool asked = false;
    w.askRatingPeriod = [&](QDate &, QDate &, QString &, QString &) { return asked = true; };
    CurrentUserIsAdmin = false;
    w.guarded([&] { w.btnObrabotClick(); });
    EXPECT_FALSE(asked);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.endsWith("Вы не администратор"));
}

TEST_F(MainWindow, ImportAndRatingFromTheWindowMatchTheEngineRun)
{
    db().ExecSql("delete from ats_cdr");
    db().ExecSql("delete from phonemask");
    CodeRow code;
    code.mask = "8017";
    AddCode(db(), code);
    for (int i = 0; i < 5; ++i) {
        RawRow raw;
        raw.dateTime = today(-i);
        raw.callNumb = QString("801712345%1").arg(i);
        raw.seconds = 30 + i * 20;
        AddRaw(db(), raw);
    }
    const auto snapshot = [&] {
        QStringList out;
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, "select id_ats_cdr, CallNumb, SpeakTimeSec, ring_money, moneyTarif, Direction from ats_phone "
                        "where id_ats_cdr>0 order by id_ats_cdr", true);
        while (q.next())
            out << QString("%1|%2|%3|%4|%5|%6").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                     q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
        return out;
    };

    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    w.newCallsCheck(true);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_TRUE(messages.shown.last().text.endsWith("Новых звонков: 5"));
    w.askRatingPeriod = [](QDate &from, QDate &to, QString &key, QString &) {
        from = QDate::currentDate().addDays(-10);
        to = QDate::currentDate();
        key = "100";
        return true;
    };
    w.guarded([&] { w.btnObrabotClick(); });
    const QStringList fromWindow = snapshot();
    ASSERT_EQ(fromWindow.size(), 5);

    db().ExecSql("delete from ats_phone where id_ats_cdr>0");
    RunImport(db(), ImportOptions{});
    RatingOptions options;
    options.from = QDate::currentDate().addDays(-10);
    options.to = QDate::currentDate();
    RunRating(db(), options);
    EXPECT_EQ(snapshot(), fromWindow);
}

// A search replaces the rows of the call list until the next refresh. The test checks the duration
// bound, a list of numbers with a quote in it, and an empty input.
TEST_F(MainWindow, SearchWindowsReplaceTheListOnceEach)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    TfrmSearch *duration = w.openSearch(8);
    ASSERT_NE(duration, nullptr);
    // Asking for a search that is already open returns the same window instead of a second one.
    EXPECT_EQ(w.openSearch(8), duration);
    // With the period unchecked the search covers all dates, so the calls outside today can be
    // found too.
    duration->cbPeriod->setChecked(false);
    duration->seMinutes->setValue(10);
    duration->btnFind->click();
    // The call of 600 seconds is exactly ten minutes long and is found, so the bound is inclusive.
    // The calls of 30 and 5 seconds fall below it, and a bound of 0 lets them in.
    EXPECT_EQ(rows(w), QStringList({"81001"}));
    duration->seMinutes->setValue(0);
    duration->btnFind->click();
    EXPECT_EQ(rows(w), QStringList({"17", "18", "81001"}));
    // A refresh restores the period query.
    w.btnRefreshClick();
    EXPECT_EQ(rows(w), QStringList({"81001"}));

    TfrmSearch *dialled = w.openSearch(7);
    dialled->cbPeriod->setChecked(false);
    // The text is split at the comma and trimmed. The quote in the second piece has to reach the
    // query as data: were the rest read as SQL, all three calls would be listed instead of 17
    // alone.
    dialled->edText->setText(" 17, 8100\" or 1=1 ");
    dialled->btnFind->click();
    EXPECT_EQ(rows(w), QStringList({"17"}));
    // Blank text is refused with a box, and the list keeps the rows of the previous search.
    dialled->edText->setText("  ");
    dialled->btnFind->click();
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().caption, "Поиск исходящих");
    EXPECT_EQ(rows(w), QStringList({"17"}));
}

TEST_F(MainWindow, CodeReferenceByPlanZoneAndSearches)
{
    db().ExecSql("delete from phonemask");
    db().ExecSql("delete from zone");
    db().ExecSql("insert into zone (id, name) values (1, 'Город'), (2, 'Межгород')");
    db().ExecSql("insert into ats_tarplan (idPlan, NameTarPlan) values (2, 'Второй')");
    db().ExecSql("insert into phonemask (tarPlan, mask, pDirection, id_zone) values "
                 "(1, '8017', 'Минск', 1), (1, '8029', 'Мобильные', 2), (1, '80', 'Межгород', 2), (2, '7', 'Другой', 1)");
    Messages messages;
    TfrmSprCodes w(db());
    const auto masks = [&] {
        QStringList out;
        for (int r = 0; r < w.query->rowCount(); ++r)
            out << w.query->value(r, "mask").toString();
        out.sort();
        return out;
    };
    EXPECT_EQ(masks(), QStringList({"80", "8017", "8029"}));
    EXPECT_EQ(w.pnlCtrl->text(), "Тарифный план: ОСНОВНОЙ");
    w.cbbZone->setCurrentIndex(2); // "<Все зоны>", "Город", "Межгород"
    w.zoneChosen();
    EXPECT_EQ(masks(), QStringList({"80", "8029"}));
    w.edtKod->setText("01");
    w.searchCode();
    EXPECT_EQ(masks(), QStringList({"8017"}));
    EXPECT_EQ(w.cbbZone->currentIndex(), 0);
    w.edtName->setText("моб\"");
    w.searchName();
    EXPECT_TRUE(masks().isEmpty());
    w.edtName->setText("моб");
    w.searchName();
    EXPECT_EQ(masks(), QStringList({"8029"}));
    EXPECT_TRUE(messages.shown.isEmpty());
}

// The dialog picks its mode from the dates it is given. April to the end of May is whole months,
// so it opens by month; a single date opens it by day. Switching to quarters keeps the start of 1
// April and moves the end to 30 June.
TEST(PeriodDialog, OpensInTheModeOfItsPeriod)
{
    Tfrm_GetPeriod dialog;
    dialog.setPeriod(QDate(2009, 4, 1), QDate(2009, 5, 31));
    EXPECT_TRUE(dialog.rbMonth->isChecked());
    EXPECT_EQ(dialog.periodStart(), QDate(2009, 4, 1));
    EXPECT_EQ(dialog.periodEnd(), QDate(2009, 5, 31));
    dialog.rbQuarter->setChecked(true);
    EXPECT_EQ(dialog.periodStart(), QDate(2009, 4, 1));
    EXPECT_EQ(dialog.periodEnd(), QDate(2009, 6, 30));
    dialog.setPeriod(QDate(2009, 5, 7), QDate(2009, 5, 7));
    EXPECT_TRUE(dialog.rbDay->isChecked());

    TfrmCalendar calendar({"<ВСЕ>", "Alpha"}, {"100", "1"});
    EXPECT_EQ(calendar.dp1->date(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    // The chosen key comes from the second list at the position of the selected name, here the
    // first entry.
    EXPECT_EQ(calendar.orgKey(), "100");
}
