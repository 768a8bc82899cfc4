// The call card over the main window's call list, on a real database.
#include "administration/admin/core/login.h"
#include "administration/browsing/window/callcardwindow.h"
#include "administration/browsing/window/mainwindow.h"
#include "shared/core/apphome.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"
#include "support/messagerecorder.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace browsing {

namespace {

QString said(const MessageRequest &box)
{
    return box.text.startsWith("\r\n") && !box.plain ? box.text.mid(2) : box.text;
}

} // namespace

class CallCard : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        apphome::set(tdb().home());
        db().ExecSql("delete from ats_org");
        db().ExecSql("delete from ats_phone");
        db().ExecSql("delete from ats_people");
        db().ExecSql("delete from ats_division");
        db().ExecSql("delete from ats_departm");
        db().ExecSql("insert into ats_org (id, NameOrg, current) values (1, 'Alpha', 1)");
        db().ExecSql("insert into ats_people (id_people, name, ext) values (5, 'Анна', 101), (6, 'Борис', 102)");
        db().ExecSql("insert into ats_division (id_div, name) values (3, 'Сбыт')");
        db().ExecSql("insert into ats_departm (id_dep, name) values (4, 'Торговля')");
        db().ExecSql("insert into ats_phone (id_phone, ats_DateTime, curr_DateTime, org, IntNumb, CallNumb, Direction, "
                     "owner_ext, division, departm, SpeakTimeSec, SpeakTimeMin, accountCode, LineNumb, ring_money, "
                     "IncomingMark) values "
                     "(1, '2026-12-01 09:00:00', '2026-12-01 09:00:02', 1, 101, '81001', 'Москва', 5, 3, 4, 90, "
                     "'00:01:30', '11', '3', 1.5, ''), "
                     "(2, '2026-12-01 10:00:00', '2026-12-01 10:00:01', 1, 102, '222', 'Город', 6, 0, 0, 30, "
                     "'00:00:30', '', '4', 0.25, 'in'), "
                     "(3, '2026-12-01 11:00:00', '2026-12-01 11:00:01', 1, 103, '333', 'Мобильный', 99, 0, 0, 5, "
                     "'00:00:05', '', '5', 0, '')");
        admin::CurrentUserName = "Admin";
        admin::CurrentUserIsAdmin = true;
        tdb().clearLog();
    }
    // The main window on all the calls, ordered by key, on `row`.
    std::unique_ptr<TfrmMain> mainWindow(int row = 0)
    {
        auto w = std::make_unique<TfrmMain>(db());
        w->confirmClose = false;
        w->fillListOrg();
        w->periodStart = QDateTime(QDate(2026, 12, 1), QTime(0, 0));
        w->periodEnd = QDateTime(QDate(2026, 12, 1), QTime(23, 59));
        w->btnRefreshClick();
        w->query()->close();
        w->query()->setSql(w->query()->sql().trimmed() + " order by ph.id_phone");
        w->query()->open();
        moveTo(*w, row);
        return w;
    }
    static void moveTo(TfrmMain &w, int row)
    {
        w.grid()->setCurrentIndex(w.grid()->model()->index(row, qMax(0, w.grid()->firstVisibleColumn())));
    }
    static int currentId(TfrmMain &w) { return w.query()->value(w.grid()->currentIndex().row(), "id_phone").toInt(); }
    // Every row of the call table, every column.
    static QStringList table()
    {
        QStringList rows;
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, "select * from ats_phone order by id_phone", true);
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join('|');
        }
        return rows;
    }
};

TEST_F(CallCard, OpensOnceForAnAdministratorOnACall)
{
    MessageRecorder messages(mrOk);
    auto w = mainWindow();
    QAction *edit = w->menuAction("N_editMain");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(edit->shortcut(), QKeySequence("Ctrl+E"));

    admin::CurrentUserIsAdmin = false;
    edit->trigger();
    EXPECT_EQ(w->callCard(), nullptr);
    ASSERT_EQ(messages.shown.size(), 1); // "not an administrator"
    admin::CurrentUserIsAdmin = true;

    // An empty list: nothing, not even a question.
    w->query()->close();
    w->query()->setSql(QString(w->query()->sql()).replace("order by", "and 1=0 order by"));
    w->query()->open();
    messages.shown.clear();
    edit->trigger();
    EXPECT_EQ(w->callCard(), nullptr);
    EXPECT_TRUE(messages.shown.isEmpty());

    w = mainWindow(1);
    w->menuAction("N_editMain")->trigger();
    QPointer<TfrmEditMain> card = w->callCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->windowTitle(), "Карточка звонка");
    EXPECT_EQ(card->edCallNumb->text(), "222");
    w->openCallCard(); // the double click and the context menu take the same way
    EXPECT_EQ(w->callCard(), card.data());
    card->btnCancel()->click(); // Cancel closes the card, which frees itself
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card.isNull());
    EXPECT_EQ(w->callCard(), nullptr);
    w->openCallCard();
    EXPECT_NE(w->callCard(), nullptr);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(tdb().logLines().isEmpty()) << tdb().logLines().join('\n').toStdString();
}

TEST_F(CallCard, NavigatorRefreshesEveryEditor)
{
    MessageRecorder messages(mrOk);
    auto w = mainWindow();
    w->openCallCard();
    TfrmEditMain *card = w->callCard();
    ASSERT_NE(card, nullptr);
    const auto shows = [card](int id, const char *callNumb, const char *direction, const char *owner, int intNumb,
                              const char *minutes, int seconds, double money, const char *mark) {
        EXPECT_EQ(card->rowCopy().value("id_phone").toInt(), id);
        EXPECT_EQ(card->edCallNumb->text(), callNumb);
        EXPECT_EQ(card->edDirection->text(), QString::fromUtf8(direction));
        EXPECT_EQ(card->cbbOwner->currentText(), QString::fromUtf8(owner));
        EXPECT_EQ(card->edIntNumb->value(), intNumb);
        EXPECT_EQ(card->edSpeakTimeMin->text(), minutes);
        EXPECT_EQ(card->edSpeakTimeSec->value(), seconds);
        EXPECT_DOUBLE_EQ(card->edRingMoney->value(), money);
        EXPECT_EQ(card->edIncomingMark->text(), mark);
        EXPECT_EQ(card->edAtsDateTime->dateTime().date(), QDate(2026, 12, 1));
    };
    shows(1, "81001", "Москва", "Анна", 101, "00:01:30", 90, 1.5, "");
    EXPECT_EQ(card->cbbDivision->currentText(), "Сбыт");
    EXPECT_EQ(card->cbbDepartm->currentText(), "Торговля");
    card->navButton[2]->click(); // next
    shows(2, "222", "Город", "Борис", 102, "00:00:30", 30, 0.25, "in");
    EXPECT_EQ(card->cbbDivision->currentIndex(), -1); // no division 0 in the book
    card->navButton[3]->click();                      // last
    shows(3, "333", "Мобильный", "", 103, "00:00:05", 5, 0, "");
    card->navButton[1]->click(); // prior
    EXPECT_EQ(currentId(*w), 2);
    card->navButton[0]->click(); // first
    shows(1, "81001", "Москва", "Анна", 101, "00:01:30", 90, 1.5, "");
    moveTo(*w, 2); // the list moved by hand: the card follows too
    EXPECT_EQ(card->edCallNumb->text(), "333");
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(CallCard, SaveWritesTheOneRowAsTypedAndStaysOnTheCall)
{
    MessageRecorder messages(mrYes);
    auto w = mainWindow(1);
    w->openCallCard();
    TfrmEditMain *card = w->callCard();
    ASSERT_NE(card, nullptr);
    const QStringList before = table();

    // "No" writes nothing.
    messages.answer = mrNo;
    card->edDirection->setText("changed");
    card->btnSave->click();
    EXPECT_EQ(table(), before);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, "Изменение данных звонка");
    EXPECT_EQ(said(messages.shown[0]), "   Сохранить   ?");

    messages.answer = mrYes;
    const QString direction = "Он сказал \"да\" \\ it's";
    const QString account = " \"\\'x ";
    card->edDirection->setText(direction);
    card->edAccountCode->setText(account);
    card->cbbOwner->setCurrentIndex(card->cbbOwner->findText("Анна"));
    card->edSpeakTimeMin->setText("0:02:05");
    card->btnSave->click();
    const QStringList after = table();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
    QSqlQuery q = db().newQuery();
    db().OpenSql(q,
                 "select Direction, accountCode, owner_ext, SpeakTimeMin, IncomingMark, ring_money, division "
                 "from ats_phone where id_phone=2",
                 true);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), direction);
    EXPECT_EQ(q.value(1).toString(), account.trimmed());
    EXPECT_EQ(q.value(2).toInt(), 5);
    EXPECT_EQ(SqlGridModel::displayText(q.value(3)), "00:02:05");
    EXPECT_EQ(q.value(4).toString(), "in");
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 0.25);
    EXPECT_EQ(q.value(6).toInt(), 0); // a key the book lacks is written back unchanged
    // The list was reopened on the same call, and the card shows the stored values.
    EXPECT_EQ(currentId(*w), 2);
    EXPECT_EQ(card->edDirection->text(), direction);
    EXPECT_EQ(card->edAccountCode->text(), account.trimmed());

    // A minutes text that is not a time: a clear message, no statement.
    messages.shown.clear();
    const QStringList saved = table();
    card->edSpeakTimeMin->setText("2 мин");
    card->btnSave->click();
    EXPECT_EQ(table(), saved);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_TRUE(said(messages.shown[1]).contains("\"2 мин\" не является временем"))
        << said(messages.shown[1]).toStdString();
}

TEST_F(CallCard, DeleteAsksTenSecondsAndRemovesTheOneRow)
{
    MessageRecorder messages(mrCancel); // what the box answers when its ten seconds run out
    auto w = mainWindow(1);
    w->openCallCard();
    TfrmEditMain *card = w->callCard();
    ASSERT_NE(card, nullptr);
    const QStringList before = table();
    card->btnDelete->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, "Удаление строки");
    EXPECT_EQ(said(messages.shown[0]), "Удалить выбранную строку");
    EXPECT_EQ(messages.shown[0].seconds, 10);
    EXPECT_EQ(table(), before);

    messages.answer = mrYes;
    card->btnDelete->click();
    const QStringList after = table();
    EXPECT_EQ(after, QStringList({before[0], before[2]}));
    // The following call takes the deleted one's place, in the list and in the card.
    EXPECT_EQ(w->grid()->currentIndex().row(), 1);
    EXPECT_EQ(currentId(*w), 3);
    EXPECT_EQ(card->edCallNumb->text(), "333");
}

TEST_F(CallCard, MinutesAndSecondsConvertOnlyByTheirButtons)
{
    MessageRecorder messages(mrOk);
    auto w = mainWindow();
    w->openCallCard();
    TfrmEditMain *card = w->callCard();
    ASSERT_NE(card, nullptr);
    card->edSpeakTimeSec->setValue(3725);
    EXPECT_EQ(card->edSpeakTimeMin->text(), "00:01:30"); // nothing converts by itself
    card->btnSecToMin->click();
    EXPECT_EQ(card->edSpeakTimeMin->text(), "01:02:05");
    card->edSpeakTimeMin->setText("00:10:00");
    card->btnMinToSec->click();
    EXPECT_EQ(card->edSpeakTimeSec->value(), 600);
    card->edSpeakTimeMin->stepBy(1);
    EXPECT_EQ(card->edSpeakTimeMin->text(), "00:11:00");
    EXPECT_EQ(card->btnSecToMin->toolTip(), "Сек. -> мин.");
    EXPECT_EQ(card->btnMinToSec->toolTip(), "Мин. -> сек.");

    // The text editors drop the backslash, the colon and the apostrophe as they are typed.
    card->edDirection->clear();
    card->edDirection->setFocus();
    QTest::keyClicks(card->edDirection, "a\\b:c'd");
    EXPECT_EQ(card->edDirection->text(), "abcd");
}

TEST_F(CallCard, ServiceFunctionsOpenTheMaintenanceWindowForAdministrators)
{
    MessageRecorder messages(mrOk);
    auto w = mainWindow();
    QAction *service = w->menuAction("N_serviceF");
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->isEnabled());
    EXPECT_EQ(service->statusTip(), "Обслуживание и ремонт базы данных звонков");
    QString opened;
    const auto closeModal = [&opened] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            opened = modal->windowTitle();
            modal->close();
        }
    };
    admin::CurrentUserIsAdmin = false;
    QTimer::singleShot(0, closeModal);
    service->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(messages.shown.size(), 1); // "not an administrator"

    admin::CurrentUserIsAdmin = true;
    QTimer::singleShot(0, closeModal);
    service->trigger();
    EXPECT_EQ(opened, "Системные");
}

} // namespace browsing
