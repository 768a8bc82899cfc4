// The main window on a real database: the list, periods, organisations, the jobs started from it.
#include "administration/admin/core/login.h"
#include "administration/browsing/core/mainexcept.h"
#include "administration/browsing/window/balloonhint.h"
#include "administration/browsing/window/buttonsdialog.h"
#include "administration/browsing/window/calendar.h"
#include "administration/browsing/window/mainwindow.h"
#include "administration/browsing/window/perioddialog.h"
#include "administration/browsing/window/photowindow.h"
#include "administration/browsing/window/searchwindows.h"
#include "administration/browsing/window/sprcodes.h"
#include "administration/browsing/window/talvoraapplication.h"
#include "administration/rating/core/callimport.h"
#include "administration/rating/core/importlease.h"
#include "administration/rating/core/ratingjob.h"
#include "administration/rating/core/ratingrun.h"
#include "administration/reports/window/reportpreview.h"
#include "administration/tariffs/window/booktabs.h"
#include "administration/tariffs/window/tariffstab.h"
#include "shared/core/apphome.h"
#include "shared/core/cp1251.h"
#include "shared/core/helptopics.h"
#include "shared/core/inifile.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/core/textutils.h"
#include "shared/window/datagrid.h"
#include "shared/window/gridcolors.h"
#include "shared/window/helpwindow.h"
#include "shared/window/setcolumns.h"
#include "support/messagerecorder.h"
#include "support/ratingdata.h"
#include "support/testdb.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSemaphore>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ios>
#include <stdexcept>

namespace browsing {

namespace {

struct Messages : MessageRecorder {
    Messages() : MessageRecorder(mrOk) {}
};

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
        admin::CurrentUserName = "Admin";
        admin::CurrentUserIsAdmin = true;
    }
    QStringList rows(TfrmMain &w)
    {
        QStringList out;
        for (int r = 0; r < w.query()->rowCount(); ++r)
            out << w.query()->value(r, "CallNumb").toString();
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
    EXPECT_EQ(w.orgSelector()->count(), 3);
    EXPECT_EQ(w.orgSelector()->itemText(0), "<ВСЕ>");
    EXPECT_EQ(rows(w), QStringList({"81001"}));
    EXPECT_TRUE(w.windowTitle().startsWith("Talvora. Всего звонков: 3 (03.02.01-"));
    EXPECT_EQ(w.statusPanel(4)->text(), "DB: \"" + db().databaseName() + "\" user: \"Admin\"");
    EXPECT_EQ(w.grid()->footerText("SpeakTimeSec").remove(' '), "600");
    EXPECT_EQ(w.grid()->footerText("SpeakTimeMin"), "00:10:00");

    w.periodMenuClick(ptAll);
    EXPECT_EQ(rows(w), QStringList({"17", "18", "81001"}));
    EXPECT_TRUE(w.statusPanel(2)->text().startsWith("Выбран период:  с 01.01.2000 по "));
    w.orgSelector()->setCurrentIndex(2); // Beta
    w.btnRefreshClick();
    EXPECT_EQ(rows(w), QStringList({"17"}));
    w.periodMenuClick(ptYesterday);
    EXPECT_TRUE(rows(w).isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());

    // Fifteen toolbar buttons; windows of later versions are disabled with a hint.
    for (int tag = 1; tag <= 15; ++tag)
        ASSERT_NE(w.toolButton(tag), nullptr) << tag;
    EXPECT_EQ(w.toolButton(15)->toolTip(), "Тарифицировать звонки (F7)");
    ASSERT_NE(w.menuAction("N_arcFromNet"), nullptr);
    EXPECT_TRUE(w.menuAction("N_arcFromNet")->isEnabled());
    EXPECT_TRUE(w.menuAction("N_settings")->isEnabled());
    EXPECT_TRUE(w.menuAction("N_editMain")->isEnabled());

    // "Help" (F1) opens the help window at the call list's page (named even when the
    // manual is missing, as here).
    ASSERT_TRUE(w.menuAction("N_help")->isEnabled());
    w.menuAction("N_help")->trigger();
    ASSERT_NE(CurrentHelpWindow(), nullptr);
    EXPECT_TRUE(CurrentHelpWindow()->browser()->toPlainText().contains(helptopics::PageOfTopic(helptopics::TopicMain)));
    SetHelpFolder(QString()); // closes it
}

TEST_F(MainWindow, EmptyOrganisationsRefusesToLoad)
{
    db().ExecSql("delete from ats_org");
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    EXPECT_EQ(w.orgSelector()->count(), 0);
    EXPECT_FALSE(w.query()->isOpen());
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].caption, "Заполнение списка организаций");
    EXPECT_EQ(messages.shown[1].caption, "Список организаций");
    // Three seconds later a balloon points at the empty selector.
    ASSERT_TRUE(w.timerHint()->isActive());
    EXPECT_EQ(w.timerHint()->interval(), 3000);
    w.timerHint()->setInterval(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.balloon() && w.balloon()->isVisible(); }, 2000));
    EXPECT_EQ(w.balloon()->title(), "Talvora");
    EXPECT_EQ(w.balloon()->text(), "Не заполнен список организаций");
}

TEST_F(MainWindow, RatingRefusedToANonAdministrator)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    bool asked = false;
    w.askRatingPeriod = [&](QDate &, QDate &, QString &, QString &) { return asked = true; };
    admin::CurrentUserIsAdmin = false;
    w.guarded([&] { w.btnObrabotClick(); });
    EXPECT_FALSE(asked);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.endsWith("Вы не администратор"));
}

TEST_F(MainWindow, ArchiveRefusedToANonAdministrator)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    QAction *arxiv = w.menuAction("N_arxiv");
    ASSERT_NE(arxiv, nullptr);
    EXPECT_TRUE(arxiv->isEnabled());
    EXPECT_EQ(arxiv->shortcut(), QKeySequence("Ctrl+A"));
    EXPECT_EQ(arxiv->statusTip(), "Архивация базы данных звонков");
    QAction *remote = w.menuAction("N_arcFromNet");
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->statusTip(), "Управление серверов MySql");
    admin::CurrentUserIsAdmin = false;
    for (QAction *item : {arxiv, remote}) {
        SCOPED_TRACE(item->objectName().toStdString());
        messages.shown.clear();
        item->trigger(); // an administrator would get the modal window here
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.endsWith("Вы не администратор"));
    }
}

// Ctrl+Alt+T empties the call list after its question, for an administrator only: anybody
// else gets "Вы не администратор" before the question, and the calls stay.
TEST_F(MainWindow, EmptyingTheCallTableIsAnAdministratorsOnly)
{
    MessageRecorder messages(mrYes);
    TfrmMain w(db());
    w.confirmClose = false;
    QAction *empty = w.menuAction("key Ctrl+Alt+T");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->shortcut(), QKeySequence("Ctrl+Alt+T"));

    admin::CurrentUserIsAdmin = false;
    empty->trigger();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.endsWith("Вы не администратор"));
    EXPECT_EQ(db().SelectInt("select count(*) from ats_phone"), 3);

    admin::CurrentUserIsAdmin = true;
    messages.shown.clear();
    empty->trigger();
    ASSERT_GE(messages.shown.size(), 1); // the question, then what the refresh of an empty list says
    EXPECT_TRUE(messages.shown[0].text.endsWith("Очистить таблицу звонков?"));
    EXPECT_EQ(db().SelectInt("select count(*) from ats_phone"), 0);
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
        db().OpenSql(q,
                     "select id_ats_cdr, CallNumb, SpeakTimeSec, ring_money, moneyTarif, Direction from ats_phone "
                     "where id_ats_cdr>0 order by id_ats_cdr",
                     true);
        while (q.next())
            out << QString("%1|%2|%3|%4|%5|%6")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString(), q.value(5).toString());
        return out;
    };

    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    w.newCallsCheck(true);
    w.finishJob();
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_TRUE(messages.shown.last().text.endsWith("Новых звонков: 5"));
    w.askRatingPeriod = [](QDate &from, QDate &to, QString &key, QString &) {
        from = QDate::currentDate().addDays(-10);
        to = QDate::currentDate();
        key = "all";
        return true;
    };
    w.guarded([&] { w.btnObrabotClick(); });
    w.finishJob();
    const QStringList fromWindow = snapshot();
    ASSERT_EQ(fromWindow.size(), 5);

    db().ExecSql("delete from ats_phone where id_ats_cdr>0");
    rating::RunImport(db(), rating::ImportOptions{});
    rating::RatingOptions options;
    options.from = QDate::currentDate().addDays(-10);
    options.to = QDate::currentDate();
    rating::RunRating(db(), UserRight::Administrator, options);
    EXPECT_EQ(snapshot(), fromWindow);
}

// The timed import prices what it brought only when "Тарифицировать после импорта по
// таймеру" is on, with the rights "Тарификация" asks for; the caption's count follows
// every import, the timer's and "Новые".
// The calls of the period that belong to no employee are counted in the status bar
// whatever organisation is selected, and a click lists them.
TEST_F(MainWindow, CallsOfNoEmployeeAreCountedAndListedOnAClick)
{
    db().ExecSql("delete from ats_people");
    db().ExecSql("insert into ats_people (id_people, name) values (5, 'Ivanov')");
    db().ExecSql("update ats_phone set owner_ext=5");
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    QToolButton *unbound = w.unboundCallsButton();
    ASSERT_NE(unbound, nullptr);
    EXPECT_TRUE(unbound->isHidden()); // every call has its employee

    db().ExecSql(QString("insert into ats_phone (ats_DateTime, org, owner_ext, CallNumb) values ('%1', 0, 0, '555'), "
                         "('%2', 0, 0, '556')")
                     .arg(today(), today(-400)));
    w.orgSelector()->setCurrentIndex(2); // Beta: the call of nobody has no organisation either
    w.btnRefreshClick();
    EXPECT_FALSE(unbound->isHidden());
    EXPECT_EQ(unbound->text(), "Без сотрудника: 1"); // the period's only
    EXPECT_FALSE(rows(w).contains("555"));
    unbound->click();
    EXPECT_EQ(rows(w), QStringList({"555"}));
    EXPECT_TRUE(w.statusPanel(2)->text().startsWith("Звонки без сотрудника с "));
    w.periodMenuClick(ptAll);
    EXPECT_EQ(unbound->text(), "Без сотрудника: 2");
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(MainWindow, TimedImportRatesWhenAskedAndTheCaptionFollows)
{
    db().ExecSql("delete from ats_cdr");
    db().ExecSql("delete from phonemask");
    CodeRow code;
    code.mask = "8017";
    AddCode(db(), code);
    int next = 0;
    const auto addCalls = [&](int count) {
        for (int i = 0; i < count; ++i, ++next) {
            RawRow raw;
            raw.dateTime = today(-(next % 3)); // three days
            raw.callNumb = QString("80171234%1").arg(next, 3, 10, QChar('0'));
            raw.seconds = 30 + next;
            AddRaw(db(), raw);
        }
    };
    const auto unpriced = [&] {
        return db().SelectInt("select count(*) from ats_phone where id_ats_cdr>0 and DTarification is null");
    };

    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    EXPECT_TRUE(w.windowTitle().startsWith("Talvora. Всего звонков: 3 ("));
    EXPECT_FALSE(w.settings.rateAfterImport); // off unless turned on

    // Off: the timer imports only.
    addCalls(3);
    w.importTick();
    w.finishJob();
    EXPECT_TRUE(w.windowTitle().startsWith("Talvora. Всего звонков: 6 (")) << w.windowTitle().toStdString();
    EXPECT_EQ(unpriced(), 3);

    // On, for a user who is not an administrator: imported, not priced, and said so.
    w.settings.rateAfterImport = true;
    admin::CurrentUserIsAdmin = false;
    addCalls(3);
    w.importTick();
    w.finishJob();
    EXPECT_TRUE(w.windowTitle().startsWith("Talvora. Всего звонков: 9 ("));
    EXPECT_EQ(unpriced(), 6);
    EXPECT_EQ(w.statusPanel(2)->text(), "Звонки не тарифицированы: нужны права администратора");

    // On, for an administrator: the days of the new calls are priced (the earlier
    // calls of those days too), with no box to answer.
    admin::CurrentUserIsAdmin = true;
    addCalls(3);
    messages.shown.clear();
    w.importTick();
    w.finishJob();
    EXPECT_TRUE(w.windowTitle().startsWith("Talvora. Всего звонков: 12 ("));
    EXPECT_EQ(unpriced(), 0);
    EXPECT_EQ(db().SelectInt("select count(*) from ats_phone where id_ats_cdr>0 and ring_money>0"), 9);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();

    // "Новые" brings the caption up to date as well.
    addCalls(2);
    w.newCallsCheck(true);
    w.finishJob();
    EXPECT_TRUE(w.windowTitle().startsWith("Talvora. Всего звонков: 14 ("));
    EXPECT_EQ(unpriced(), 2); // "Новые" imports only
}

TEST_F(MainWindow, RatingBoxesCloseThemselvesAfterTenSeconds)
{
    const struct {
        QDate from, to;
        const char *caption;
    } cases[] = {
        {QDate::currentDate(), QDate::currentDate(), "Тарификация"},
        {QDate(2000, 1, 1), QDate(2000, 12, 31), "Поиск данных"},
    };
    for (const auto &c : cases) {
        Messages messages;
        TfrmMain w(db());
        w.confirmClose = false;
        w.startUp();
        w.askRatingPeriod = [&](QDate &from, QDate &to, QString &key, QString &) {
            from = c.from;
            to = c.to;
            key = "all";
            return true;
        };
        w.guarded([&] { w.btnObrabotClick(); });
        w.finishJob();
        w.finishJob();
        ASSERT_EQ(messages.shown.size(), 1) << c.caption;
        EXPECT_EQ(messages.shown[0].caption, c.caption);
        EXPECT_EQ(messages.shown[0].seconds, 10) << c.caption;
    }
}

TEST_F(MainWindow, TheImportTimerImportsWithoutCountsOrBoxes)
{
    db().ExecSql("delete from ats_cdr");
    RawRow raw;
    raw.dateTime = today();
    AddRaw(db(), raw);
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    auto *timer = w.findChild<QTimer *>("TimerRefrRings");
    ASSERT_NE(timer, nullptr);

    // What the window's connection sends during one tick, from the server's general log.
    const QString connection = QString::number(db().SelectInt("select connection_id()"));
    db().ExecSql("set global log_output='TABLE'");
    db().ExecSql("truncate table mysql.general_log");
    db().ExecSql("set global general_log=1");
    timer->setInterval(0);
    timer->setSingleShot(true); // one tick
    timer->start();
    const bool imported = QTest::qWaitFor(
        [&] { return !w.jobRunning() && db().SelectInt("select count(*) from ats_phone") == 4; }, 10000);
    timer->stop();
    db().ExecSql("set global general_log=0");
    ASSERT_TRUE(imported);
    const auto counts = [&](const QString &like) {
        return db().SelectInt("select count(*) from mysql.general_log where thread_id=" + connection +
                              " and convert(argument using utf8mb4) like '" + like + "'");
    };
    // No counts before and after (and so no beep): only the caption's totals, read once
    // the import is done, so that the caption follows it; they count the new calls only,
    // never the whole table.
    EXPECT_EQ(counts("%count(id_phone)%"), 1);
    EXPECT_EQ(counts("%count(id_phone)%where id_phone > %"), 1);
    EXPECT_TRUE(w.windowTitle().startsWith("Talvora. Всего звонков: 4 ("));
    EXPECT_TRUE(messages.shown.isEmpty());
}

// The timer's import runs on a thread of its own with a connection of its own: while it
// works the window goes on with its events and shows what the job reports, no second job
// starts (the timer's, F2's or a rating), and when it ends the list shows the new calls.
TEST_F(MainWindow, TheImportRunsBesideTheWindowOneAtATime)
{
    db().ExecSql("delete from ats_cdr");
    RawRow raw;
    raw.dateTime = today();
    raw.callNumb = "700";
    AddRaw(db(), raw);
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    ASSERT_FALSE(rows(w).contains("700"));

    QSemaphore started, proceed;
    std::atomic<int> jobs{0};
    Qt::HANDLE jobThread = nullptr;
    qint64 jobConnection = 0;
    w.beforeJob = [&](Database &jobDb, const rating::JobHooks &hooks) {
        ++jobs;
        jobThread = QThread::currentThreadId();
        jobConnection = jobDb.SelectInt("select connection_id()");
        hooks.setStatus("Ждёт");
        hooks.setProgress(1, 4);
        started.release();
        proceed.tryAcquire(1, 20000);
    };
    w.importTick();
    ASSERT_TRUE(started.tryAcquire(1, 20000));
    EXPECT_TRUE(w.jobRunning());

    bool fired = false;
    QTimer::singleShot(0, &w, [&] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired && w.statusPanel(2)->text() == "Ждёт"; }, 10000));
    auto *stack = qobject_cast<QStackedWidget *>(w.progressBar()->parentWidget());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->currentWidget(), w.progressBar());
    EXPECT_EQ(w.progressBar()->value(), 1);
    EXPECT_EQ(w.progressBar()->maximum(), 4);

    bool askedForPeriod = false;
    w.askRatingPeriod = [&](QDate &, QDate &, QString &, QString &) { return askedForPeriod = true; };
    w.importTick();
    w.newCallsCheck(true);
    w.guarded([&] { w.btnObrabotClick(); });
    EXPECT_FALSE(askedForPeriod);
    // The user goes on: another period while the job works. The list the job read for the
    // period it began with is not taken for this one.
    w.periodMenuClick(ptAll);
    EXPECT_EQ(rows(w), QStringList({"17", "18", "81001"}));

    proceed.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.jobRunning(); }, 20000));
    EXPECT_EQ(jobs, 1);
    EXPECT_NE(jobThread, QThread::currentThreadId());
    EXPECT_NE(jobConnection, db().SelectInt("select connection_id()"));
    EXPECT_EQ(rows(w), QStringList({"17", "18", "700", "81001"}));
    w.periodMenuClick(ptMonth);
    EXPECT_TRUE(w.windowTitle().startsWith("Talvora. Всего звонков: 4 (")) << w.windowTitle().toStdString();
    EXPECT_EQ(stack->currentWidget(), w.clockLabel());
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();

    // Free again: "Новые" runs and counts what it brought.
    RawRow second;
    second.dateTime = today();
    second.callNumb = "701";
    AddRaw(db(), second);
    w.beforeJob = {};
    w.newCallsCheck(true);
    w.finishJob();
    EXPECT_TRUE(messages.lastText().endsWith("Новых звонков: 1")) << messages.lastText().toStdString();
    EXPECT_TRUE(rows(w).contains("701"));
}

// What a job raises reaches the program's handler as before, on the window's thread: an
// import refused because another program holds the import's lease is logged and shown.
TEST_F(MainWindow, AJobsFailureReachesTheHandler)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    const std::unique_ptr<Database> other = tdb().connectAgain(tdb().home() + "other.log");
    {
        rating::ImportLease lease(*other);
        tdb().clearLog();
        w.newCallsCheck(true);
        w.finishJob();
    }
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains("Импорт новых звонков невозможен"))
        << messages.lastText().toStdString();
    EXPECT_FALSE(tdb().logLines().isEmpty());
    auto *stack = qobject_cast<QStackedWidget *>(w.progressBar()->parentWidget());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->currentWidget(), w.clockLabel());
    EXPECT_FALSE(w.jobRunning());
}

// Closing the window (or destroying it) while an import runs asks the import to stop and
// waits for it: nothing half-written, the lease given back, and the next import brings
// every call once.
TEST_F(MainWindow, ClosingDuringAnImportStopsItCleanly)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        db().ExecSql("delete from ats_cdr");
        db().ExecSql("delete from ats_phone where id_ats_cdr>0");
        for (int i = 0; i < 3; ++i) {
            RawRow raw;
            raw.dateTime = today();
            raw.callNumb = QString("80%1").arg(i);
            AddRaw(db(), raw);
        }
        Messages messages;
        auto w = std::make_unique<TfrmMain>(db());
        w->confirmClose = false;
        w->startUp();
        QSemaphore started;
        std::atomic<bool> sawCancel{false};
        w->beforeJob = [&](Database &, const rating::JobHooks &hooks) {
            started.release();
            QElapsedTimer waited;
            waited.start();
            while (!hooks.isCancelled() && waited.elapsed() < 20000)
                QThread::msleep(1);
            sawCancel = hooks.isCancelled();
        };
        w->importTick();
        ASSERT_TRUE(started.tryAcquire(1, 20000));
        if (destroy) {
            w.reset();
        } else {
            EXPECT_TRUE(w->close());
            EXPECT_FALSE(w->jobRunning());
        }
        EXPECT_TRUE(sawCancel);
        EXPECT_EQ(db().SelectText("select holder from ats_import_lease where id=1"), "");
        EXPECT_EQ(db().SelectInt("select count(*) from ats_phone where id_ats_cdr>0"), 0); // it stopped before any
        rating::RunImport(db(), rating::ImportOptions{});
        EXPECT_EQ(db().SelectInt("select count(distinct id_ats_cdr) from ats_phone where id_ats_cdr>0"), 3);
        EXPECT_EQ(db().SelectInt("select count(*) from ats_phone where id_ats_cdr>0"), 3);
        w.reset();
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();
    }
}

TEST_F(MainWindow, SearchWindowsReplaceTheListOnceEach)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    TfrmSearch *duration = w.openSearch(8);
    ASSERT_NE(duration, nullptr);
    EXPECT_EQ(w.openSearch(8), duration);
    duration->cbPeriod->setChecked(false);
    duration->seMinutes->setValue(10);
    duration->btnFind->click();
    EXPECT_EQ(rows(w), QStringList({"81001"}));
    duration->seMinutes->setValue(0);
    duration->btnFind->click();
    EXPECT_EQ(rows(w), QStringList({"17", "18", "81001"}));
    // A refresh restores the period query.
    w.btnRefreshClick();
    EXPECT_EQ(rows(w), QStringList({"81001"}));

    TfrmSearch *dialled = w.openSearch(7);
    dialled->cbPeriod->setChecked(false);
    dialled->edText->setText(" 17, 8100\" or 1=1 ");
    dialled->btnFind->click();
    EXPECT_EQ(rows(w), QStringList({"17"}));
    dialled->edText->setText("  ");
    dialled->btnFind->click();
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().caption, "Поиск исходящих");
    EXPECT_EQ(rows(w), QStringList({"17"}));
}

TEST_F(MainWindow, SearchErrorsReachTheHandlerWithTheirNumbers)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    TfrmSearch *numbers = w.openSearch(6);
    ASSERT_NE(numbers, nullptr);
    numbers->memo->setPlainText("17");
    tdb().clearLog();
    db().ExecSql("rename table ats_phone to ats_phone_away");
    numbers->btnFind->click();
    db().ExecSql("rename table ats_phone_away to ats_phone");
    const QString log = tdb().logLines().join("\n");
    EXPECT_EQ(log.count("$$$ Ошибка получения данных(EDatabaseError): Ошибка № 567-0033 "), 1) << log.toStdString();
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_TRUE(messages.shown.last().text.contains("Ошибка № 567-0033 ")) << messages.shown.last().text.toStdString();
}

TEST_F(MainWindow, CloseAsksUnlessTheSessionEnds)
{
    MessageRecorder messages(mrNo);
    TfrmMain w(db());
    w.show();
    w.startUp();
    EXPECT_FALSE(w.close());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, "Завершение работы");

    w.sessionEnding();
    EXPECT_TRUE(w.close());
    EXPECT_EQ(messages.shown.size(), 1);
    QFile log(GetAppDir() + "Program.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = cp1251::decode(log.readAll());
    EXPECT_TRUE(text.contains(", Старт программы\r\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(", Завершение работы системы\r\n")) << text.toStdString();
}

TEST_F(MainWindow, CodeReferenceByPlanZoneAndSearches)
{
    db().ExecSql("delete from phonemask");
    db().ExecSql("delete from zone");
    db().ExecSql("insert into zone (id, name) values (1, 'Город'), (2, 'Межгород')");
    db().ExecSql("insert into ats_tarplan (idPlan, NameTarPlan) values (2, 'Второй')");
    db().ExecSql(
        "insert into phonemask (tarPlan, mask, pDirection, id_zone) values "
        "(1, '8017', 'Минск', 1), (1, '8029', 'Мобильные', 2), (1, '80', 'Межгород', 2), (2, '7', 'Другой', 1)");
    db().ExecSql("update phonemask set costDay=0.00004 where mask='8017'");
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
    const int minsk = w.query->findRow("mask", "8017");
    ASSERT_GE(minsk, 0);
    EXPECT_EQ(w.grid->model()->index(minsk, w.query->fieldIndex("costDay")).data().toString(), "0.00004");
    EXPECT_EQ(w.pnlCtrl->text(), "Тарифный план: ОСНОВНОЙ");
    EXPECT_EQ(w.lblCount->text(), "1/3 "); // row/rows after every move
    w.grid->setCurrentIndex(w.grid->model()->index(2, 0));
    EXPECT_EQ(w.lblCount->text(), "3/3 ");
    w.cbbZone->setCurrentIndex(2); // "<Все зоны>", "Город", "Межгород"
    w.zoneChosen();
    EXPECT_EQ(masks(), QStringList({"80", "8029"}));
    EXPECT_EQ(w.lblCount->text().section('/', 1), "2 ");
    w.edtKod->setText("01");
    w.searchCode();
    EXPECT_EQ(masks(), QStringList({"8017"}));
    EXPECT_EQ(w.cbbZone->currentIndex(), 0);
    w.edtName->setText("моб\"");
    w.searchName();
    EXPECT_TRUE(masks().isEmpty());
    EXPECT_EQ(w.lblCount->text(), "0/0 ");
    w.edtName->setText("моб");
    w.searchName();
    EXPECT_EQ(masks(), QStringList({"8029"}));
    EXPECT_TRUE(messages.shown.isEmpty());

    // A sort click reads the codes once.
    int opened = 0;
    QObject::connect(w.query, &QAbstractItemModel::modelReset, [&] { opened += w.query->isOpen() ? 1 : 0; });
    w.grid->clickTitle(w.query->fieldIndex("mask"), false);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(w.query->sql().contains("order by mask asc")) << w.query->sql().toStdString();
}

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

    TfrmCalendar calendar({"<ВСЕ>", "Alpha"}, {"all", "1"});
    EXPECT_EQ(calendar.dp1->date(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    EXPECT_EQ(calendar.orgKey(), "all");
}

namespace {

QByteArray pngBytes()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void deletePosted()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class MainWindowParts : public MainWindow {
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        QFile::remove(SettingsFilePath("admin.ini"));
        QFile::remove(SettingsFilePath("General.ini"));
        QFile::remove(SettingsFilePath("buttons.ini"));
        db().ExecSql("delete from ats_people");
        QSqlQuery q = db().newQuery();
        q.prepare("insert into ats_people (id_people, name, image) values (5, 'Petrov', ?), (6, 'Sidorov', ?)");
        q.addBindValue(pngBytes());
        q.addBindValue(QByteArray("not a picture"));
        ASSERT_TRUE(q.exec());
        db().ExecSql("update ats_phone set owner_ext=5 where CallNumb='81001'");
        db().ExecSql("update ats_phone set owner_ext=6 where CallNumb='17'");
        tdb().clearLog();
    }
    // A report template of the program folder's shablon/, name with its suffix.
    static void writeTemplate(const QString &name, const QByteArray &text)
    {
        QDir().mkpath(GetAppDir() + "shablon");
        QFile tpl(GetAppDir() + "shablon/" + name);
        ASSERT_TRUE(tpl.open(QIODevice::WriteOnly));
        tpl.write(text);
    }
    // Makes the row of a dialled number current.
    void selectCall(TfrmMain &w, const QString &number)
    {
        const int row = w.query()->findRow("CallNumb", number);
        ASSERT_GE(row, 0) << number.toStdString();
        w.grid()->setCurrentIndex(w.grid()->model()->index(row, 1));
    }
};

TEST_F(MainWindowParts, PhotoWindowFollowsTheCurrentCall)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.resize(1000, 600);
    w.show();
    w.startUp();
    // Off by default: nothing over the list at the first start.
    EXPECT_EQ(w.photoWindow(), nullptr);
    EXPECT_FALSE(w.menuAction("N_showPhoto")->isChecked());
    w.periodMenuClick(ptAll);
    w.menuAction("N_showPhoto")->trigger();
    TfrmPhoto *photo = w.photoWindow();
    ASSERT_NE(photo, nullptr);
    // Turned on, it covers neither the list's titles nor the toolbar.
    const auto global = [](const QWidget *widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); };
    EXPECT_FALSE(photo->frameGeometry().intersects(global(w.grid()->horizontalHeader())));
    EXPECT_FALSE(photo->frameGeometry().intersects(global(w.toolBar())));
    EXPECT_TRUE(global(w.grid()->viewport()).contains(photo->frameGeometry()));
    EXPECT_TRUE(photo->isVisible());
    EXPECT_EQ(photo->windowTitle(), "Фотография");
    EXPECT_EQ(photo->size(), QSize(130, 130));
    EXPECT_TRUE(photo->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(photo->parentWidget(), &w);
    EXPECT_TRUE(w.menuAction("N_showPhoto")->isChecked());
    // The open list has a current call from the start: the first one.
    ASSERT_EQ(w.grid()->currentIndex().row(), 0);
    EXPECT_EQ(photo->hasImage(), w.query()->value(0, "owner_ext").toInt() == 5);

    // Every row change shows that call's employee; a broken or missing picture leaves the frame empty.
    selectCall(w, "81001");
    EXPECT_TRUE(photo->hasImage());
    selectCall(w, "17");
    EXPECT_FALSE(photo->hasImage());
    selectCall(w, "81001");
    EXPECT_TRUE(photo->hasImage());
    selectCall(w, "18"); // owner_ext 0: nobody
    EXPECT_FALSE(photo->hasImage());

    // "Прозрачность" switches between 255 and 120.
    photo->transparency->trigger();
    EXPECT_EQ(photo->opacity(), 120);
    EXPECT_NEAR(photo->windowOpacity(), 120 / 255.0, 0.01);
    photo->transparency->trigger();
    EXPECT_EQ(photo->opacity(), 255);

    // Shown outside the screen it comes back.
    const QRect screen = photo->screen()->virtualGeometry();
    photo->hide();
    photo->move(screen.right() + 200, screen.bottom() + 200);
    photo->show();
    EXPECT_LT(photo->frameGeometry().left(), screen.right());
    EXPECT_LT(photo->frameGeometry().top(), screen.bottom());

    // Pressing the mouse on it drags it.
    const QPoint before = photo->pos();
    QTest::mousePress(photo->image, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent drag(QEvent::MouseMove, QPointF(40, 30), photo->image->mapToGlobal(QPointF(40, 30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(photo->image, &drag);
    QTest::mouseRelease(photo->image, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(photo->pos(), before + QPoint(30, 20));

    // A double click closes it and unchecks the menu item.
    QTest::mouseDClick(photo->image, Qt::LeftButton);
    deletePosted();
    EXPECT_EQ(w.photoWindow(), nullptr);
    EXPECT_FALSE(w.menuAction("N_showPhoto")->isChecked());

    // The menu item opens it (on the current call) and closes it.
    w.menuAction("N_showPhoto")->trigger();
    ASSERT_NE(w.photoWindow(), nullptr);
    EXPECT_TRUE(w.photoWindow()->isVisible());
    EXPECT_FALSE(w.photoWindow()->hasImage()); // row "18" is still current
    w.menuAction("N_showPhoto")->trigger();
    deletePosted();
    EXPECT_EQ(w.photoWindow(), nullptr);

    // Closed together with the main window, it stays on for the next start.
    w.menuAction("N_showPhoto")->trigger();
    w.show();
    ASSERT_TRUE(w.photoWindow()->isVisible());
    w.close();
    w.photoWindow()->close(); // the application closes every window when it quits
    deletePosted();
    EXPECT_TRUE(w.menuAction("N_showPhoto")->isChecked());
    EXPECT_TRUE(w.writeViewSettings());
    EXPECT_TRUE(IniFile(SettingsFilePath("admin.ini")).readBool("general", "showPhoto", false));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(MainWindowParts, ToolWindowsHideAndShowWithTheMinimisedWindow)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.show();
    w.startUp();
    w.showPhoto(true);
    TfrmPhoto *photo = w.photoWindow();
    ASSERT_NE(photo, nullptr);
    TfrmSearch *search = w.openSearch(8);
    QWidget other; // not one of the program's tool windows
    other.show();
    w.showMinimized();
    EXPECT_FALSE(photo->isVisible());
    EXPECT_FALSE(search->isVisible());
    EXPECT_TRUE(other.isVisible());
    w.showNormal();
    EXPECT_TRUE(photo->isVisible());
    EXPECT_TRUE(search->isVisible());
    EXPECT_TRUE(w.menuAction("N_showPhoto")->isChecked()); // hiding is not closing
    search->close();
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(MainWindowParts, PhotoFailureIsLoggedAndShown)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    w.periodMenuClick(ptAll);
    selectCall(w, "81001");
    db().ExecSql("alter table ats_people change image picture mediumblob null");
    tdb().clearLog();
    w.showPhoto(true);
    db().ExecSql("alter table ats_people change picture image mediumblob null");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, "Ошибка");
    EXPECT_TRUE(messages.shown[0].text.trimmed().startsWith("Ошибка Ошибка № 129 "))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(messages.shown[0].kind, mtInformation);
    bool logged = false;
    for (const QString &line : tdb().logLines())
        logged = logged || line.contains(QRegularExpression(
                               "^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d, Ошибка № 2311Ошибка № 129 "));
    EXPECT_TRUE(logged) << tdb().logLines().join("\n").toStdString();
}

TEST_F(MainWindowParts, SettingsToolbarAndLayoutRoundTrip)
{
    writeFile(SettingsFilePath("admin.ini"), "[general]\r\nshowPhoto=0\r\n[viewToolButtons]\r\nshowCaptions=1\r\n");
    {
        Messages messages;
        TfrmMain w(db());
        w.confirmClose = false;
        w.startUp();
        EXPECT_TRUE(messages.shown.isEmpty());
        EXPECT_EQ(w.photoWindow(), nullptr);
        EXPECT_FALSE(w.menuAction("N_showPhoto")->isChecked());
        EXPECT_TRUE(w.menuAction("N_showCaptions")->isChecked());
        EXPECT_FALSE(w.menuAction("N_showTBvert")->isChecked());
        EXPECT_EQ(w.toolButton(12)->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_FALSE(w.toolButton(12)->icon().isNull());
        // No buttons file: the four default buttons, and the file is written.
        for (int tag = 1; tag <= 15; ++tag)
            EXPECT_EQ(w.toolButtonShown(tag), tag >= 12) << tag;
        EXPECT_TRUE(QFile::exists(SettingsFilePath("buttons.ini")));

        w.menuAction("N_showTBlist")->trigger();
        EXPECT_TRUE(w.menuAction("N_showTBlist")->isChecked());
        EXPECT_FALSE(w.menuAction("N_showCaptions")->isChecked());
        EXPECT_EQ(w.toolButton(15)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

        w.resize(910, 530);
        QList<GridColumn> columns = w.grid()->columns();
        columns[0].width = 211;
        columns[1].visible = false;
        w.grid()->setColumns(columns);
    } // destroyed: admin.ini and General.ini written
    const IniFile admin(SettingsFilePath("admin.ini"));
    EXPECT_FALSE(admin.readBool("general", "showPhoto", true));
    EXPECT_FALSE(admin.readBool("viewToolButtons", "showCaptions", true));
    EXPECT_TRUE(admin.readBool("viewToolButtons", "showTBlist", false));
    EXPECT_FALSE(admin.readBool("viewToolButtons", "showTBvert", true));

    writeFile(SettingsFilePath("buttons.ini"), "Обновить\r\n  Линии \r\n");
    Messages messages;
    TfrmMain again(db());
    again.confirmClose = false;
    EXPECT_EQ(again.size(), QSize(910, 530));
    EXPECT_EQ(again.grid()->columns()[0].width, 211);
    EXPECT_FALSE(again.grid()->columns()[1].visible);
    again.startUp();
    EXPECT_EQ(again.toolButton(1)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    for (int tag = 1; tag <= 15; ++tag)
        EXPECT_EQ(again.toolButtonShown(tag), tag == 1 || tag == 9) << tag;
    EXPECT_TRUE(messages.shown.isEmpty());

    // A window that never started leaves admin.ini alone.
    const QByteArray before = [] {
        QFile f(SettingsFilePath("admin.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    delete new TfrmMain(db());
    QFile after(SettingsFilePath("admin.ini"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);

    // A position beyond the screen (stored on a larger one) comes back onto it.
    writeFile(SettingsFilePath("General.ini"), "[TfrmMain]\r\nLeft=99999\r\nTop=99999\r\n");
    TfrmMain moved(db());
    moved.confirmClose = false;
    const QRect screen = moved.screen()->virtualGeometry();
    EXPECT_LT(moved.x(), screen.right());
    EXPECT_LT(moved.y(), screen.bottom());
}

TEST_F(MainWindowParts, LayoutResetFromTheColumnDialog)
{
    writeFile(SettingsFilePath("General.ini"), "[TfrmMain]\r\nWidth=700\r\nHeight=400\r\n[Other]\r\nLeft=1\r\n");
    Messages messages;
    messages.answer = mrYes;
    TfrmMain w(db());
    w.confirmClose = false;
    EXPECT_EQ(w.size(), QSize(700, 400));
    w.show();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<TfrmSetColumns *>(QApplication::activeModalWidget())) {
            seen = true;
            dialog->resetWindowLayout();
        }
    });
    w.editColumns();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(w.isVisible()); // closed
    EXPECT_FALSE(IniFile(SettingsFilePath("General.ini")).sectionExists("TfrmMain"));
    EXPECT_TRUE(IniFile(SettingsFilePath("General.ini")).sectionExists("Other"));
    EXPECT_TRUE(layoutSaveEnabled); // the closing window skipped its save once
}

TEST_F(MainWindowParts, UnreadableAndUnwritableSettingsAreReported)
{
    // A folder where admin.ini should be: it can be neither read nor written.
    QDir().mkpath(SettingsFilePath("admin.ini"));
    Messages messages;
    {
        TfrmMain w(db());
        w.confirmClose = false;
        w.startUp();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].caption, "Ошибка");
        EXPECT_TRUE(messages.shown[0].text.trimmed().startsWith("Ошибка чтения настроек программы "));
        EXPECT_TRUE(w.menuAction("N_showTBvert")->isChecked()); // the design layout stays
    }
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_TRUE(messages.shown[1].text.trimmed().startsWith("Ошибка сохранения настроек программы "));
    QDir(SettingsFilePath("admin.ini")).removeRecursively();
    const QStringList log = tdb().logLines();
    EXPECT_TRUE(log.filter(QRegularExpression("^Ошибка № 8900-001 .")).size() == 1) << log.join("\n").toStdString();
    EXPECT_TRUE(log.filter(QRegularExpression("^Ошибка № 8900-002 .")).size() == 1) << log.join("\n").toStdString();
}

TEST_F(MainWindowParts, DailyArchiveReminder)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.settings.arcDaily = true;
    w.settings.timeArcDaily = "10:15";
    int opened = 0;
    w.openArchiveWindow = [&] {
        ++opened;
        w.clockTick(QTime(10, 15, 0)); // the clock goes on while the window is open
    };
    w.clockTick(QTime(10, 14, 59));
    EXPECT_EQ(w.clockLabel()->text(), "10:14:59");
    EXPECT_EQ(opened, 0);
    w.clockTick(QTime(10, 15, 0));
    EXPECT_EQ(opened, 1);
    w.clockTick(QTime(10, 15, 1));
    EXPECT_EQ(opened, 1);
    w.settings.arcDaily = false;
    w.clockTick(QTime(10, 15, 0));
    EXPECT_EQ(opened, 1);

    // Without an archive window: one log line, nothing shown.
    w.settings.arcDaily = true;
    w.openArchiveWindow = nullptr;
    w.clockTick(QTime(10, 15, 0));
    EXPECT_EQ(tdb().logLines().size(), 1);
    EXPECT_TRUE(messages.shown.isEmpty());

    // A bad stored time is reported once, in the log (no date) and a plain box.
    tdb().clearLog();
    w.settings.timeArcDaily = "25:61";
    for (int s = 0; s < 3; ++s)
        w.clockTick(QTime(10, 15, s));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].plain);
    EXPECT_TRUE(messages.shown[0].text.startsWith("Ошибка установленного времени архивации \"25:61:00\""));
    EXPECT_EQ(tdb().logLines(), QStringList({messages.shown[0].text}));
}

TEST_F(MainWindowParts, RefreshKeyOnlyFromTheWindowOrTheList)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.show();
    w.startUp();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QAction *f5 = w.menuAction("key F5");
    ASSERT_NE(f5, nullptr);
    const auto searchAll = [&] { w.showSearch(CallListSelect() + " where 1=1"); };

    w.orgSelector()->setFocus();
    EXPECT_FALSE(w.refreshKeyAllowed());
    searchAll();
    f5->trigger();
    EXPECT_EQ(rows(w).size(), 3); // not refreshed

    QTest::keyClick(w.orgSelector(), Qt::Key_F5);
    EXPECT_EQ(rows(w).size(), 3);

    w.grid()->setFocus();
    EXPECT_TRUE(w.refreshKeyAllowed());
    f5->trigger();
    EXPECT_EQ(rows(w), QStringList({"81001"}));
    searchAll();
    QTest::keyClick(w.grid(), Qt::Key_F5); // the key itself
    EXPECT_EQ(rows(w), QStringList({"81001"}));
}

TEST_F(MainWindowParts, UnhandledErrorsAreLoggedShownAndTheProgramGoesOn)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    tdb().clearLog();

    w.guarded([] { throw AppError("Ошибка № 129 broken"); });
    w.guarded([] { (void)std::stoi("x"); });
    w.guarded([] { throw std::ios_base::failure("disk"); });
    w.guarded([] { throw std::runtime_error("odd"); });
    w.guarded([] { std::function<void()>()(); });  // logged only
    w.guarded([] { throw admin::SilentAbort(); }); // nothing at all
    ASSERT_EQ(messages.shown.size(), 4);
    EXPECT_EQ(messages.shown[0].caption,
              "Ошибка получения данных. Если эта ошибка возникнет повторно, - перезапустите программу.  ");
    EXPECT_EQ(messages.shown[0].seconds, 30);
    EXPECT_EQ(messages.shown[1].caption, "Ошибка преобразования типов");
    EXPECT_EQ(messages.shown[2].caption, "Сообщение обработки     ");
    EXPECT_TRUE(messages.shown[2].text.trimmed().startsWith("Проверьте наличие файла. disk"));
    EXPECT_EQ(messages.shown[3].caption, "Ошибка времени обработки     ");
    for (const MessageRequest &m : messages.shown)
        EXPECT_EQ(m.kind, mtError);
    QStringList log = tdb().logLines();
    ASSERT_EQ(log.size(), 5);
    EXPECT_TRUE(log[0].endsWith(", $$$ Ошибка получения данных(EDatabaseError): Ошибка № 129 broken"));
    EXPECT_TRUE(log[1].endsWith(", $$$ Ошибка преобразования типов EConvertError: stoi"));
    EXPECT_TRUE(log[2].contains(", $$$ Ошибка EInOutError: disk"));
    EXPECT_TRUE(log[3].endsWith(", $$$ Ошибка обработки: odd"));
    EXPECT_EQ(log[4], "$$$$ Ошибка EAccessViolation: bad_function_call");

    // Errors escaping an event handler: the object is named; SilentAbort and others.
    tdb().clearLog();
    messages.shown.clear();
    const EscapedErrorHandler handler = [&](std::exception_ptr e, QObject *receiver) { w.handleEscaped(e, receiver); };
    EXPECT_FALSE(DeliverGuarded(
        w.grid(), []() -> bool { throw std::bad_cast(); }, handler));
    EXPECT_FALSE(DeliverGuarded(
        w.grid(), []() -> bool { throw admin::SilentAbort(); }, handler));
    EXPECT_FALSE(DeliverGuarded(
        &w, []() -> bool { throw 42; }, handler));
    EXPECT_TRUE(DeliverGuarded(
        &w, [] { return true; }, handler));
    log = tdb().logLines();
    ASSERT_EQ(log.size(), 4) << log.join("|").toStdString(); // the access violation line holds two line breaks
    EXPECT_EQ(log[0], "$$$ Ошибка EAccessViolation: ");
    EXPECT_EQ(log[1], "Тип: std::bad_cast");
    EXPECT_EQ(log[2], "Объект: grMain, Класс: DataGrid,  std::bad_cast");
    EXPECT_TRUE(log[3].endsWith(", $$$ Ошибка обработки: Неизвестная ошибка"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text.trimmed(), "Неизвестная ошибка");

    // A window of this program is named by its class as written, without its namespace.
    tdb().clearLog();
    EXPECT_FALSE(DeliverGuarded(
        &w, []() -> bool { throw std::bad_cast(); }, handler));
    log = tdb().logLines();
    ASSERT_EQ(log.size(), 3) << log.join("|").toStdString();
    EXPECT_EQ(log[2], "Объект: " + w.objectName() + ", Класс: TfrmMain,  std::bad_cast");
}

TEST_F(MainWindowParts, LostConnectionIsRepairedAndTheListReopened)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    w.periodMenuClick(ptAll);
    const qint64 id = db().SelectInt("select connection_id()");
    auto other = tdb().connectAgain(tdb().home() + "other.log");
    other->ExecSql(QString("kill %1").arg(id));
    tdb().clearLog();
    w.guarded([&] { db().SelectInt("select count(*) from ats_phone"); });
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(IsLostConnection(messages.shown[0].text)) << messages.shown[0].text.toStdString();
    EXPECT_NE(db().SelectInt("select connection_id()"), id);
    EXPECT_TRUE(w.query()->isOpen());
    EXPECT_EQ(rows(w), QStringList({"17", "18", "81001"}));
    const QStringList log = tdb().logLines();
    EXPECT_EQ(log.filter(", Сообщение № 84-99, Подключено: " + QDate::currentDate().toString("yyyy")).size(), 1)
        << log.join("\n").toStdString();
}

TEST(ButtonsDialog, MovesEntriesAndSavesTheVisibleList)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("buttons.ini");
    const QStringList captions = {"A", "B", "C", "D", "E"};
    int defaultsShown = 0;
    Messages messages;
    TfrDualList dialog(captions, {false, true, false, true, false}, file, [&] { ++defaultsShown; });
    EXPECT_EQ(dialog.windowTitle(), "Настройка кнопок");
    EXPECT_EQ(dialog.hiddenCaptions(), QStringList({"A", "C", "E"}));
    EXPECT_EQ(dialog.visibleCaptions(), QStringList({"B", "D"}));

    // Selected entries go to the end of the other list; the selection stays at their first place.
    dialog.SrcList->item(0)->setSelected(true);
    dialog.SrcList->item(2)->setSelected(true);
    dialog.includeSelected();
    EXPECT_EQ(dialog.visibleCaptions(), QStringList({"B", "D", "A", "E"}));
    EXPECT_EQ(dialog.hiddenCaptions(), QStringList({"C"}));
    EXPECT_EQ(dialog.SrcList->currentRow(), 0);
    dialog.DstList->item(3)->setSelected(true); // the last entry: the selection falls back to the new last one
    dialog.excludeSelected();
    EXPECT_EQ(dialog.hiddenCaptions(), QStringList({"C", "E"}));
    EXPECT_EQ(dialog.DstList->currentRow(), 2);

    dialog.includeAll();
    EXPECT_TRUE(dialog.hiddenCaptions().isEmpty());
    EXPECT_FALSE(dialog.IncludeBtn->isEnabled());
    EXPECT_FALSE(dialog.IncAllBtn->isEnabled());
    dialog.excludeAll();
    EXPECT_EQ(dialog.hiddenCaptions(), QStringList({"B", "D", "A", "C", "E"}));
    EXPECT_FALSE(dialog.ExcludeBtn->isEnabled());
    EXPECT_TRUE(dialog.IncludeBtn->isEnabled());

    // OK with nothing visible is refused.
    dialog.btnOk()->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].plain);
    EXPECT_EQ(messages.shown[0].text, "Хотябы одна кнопка должна быть");
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(dialog.result(), 0);

    dialog.SrcList->clearSelection();
    dialog.SrcList->item(3)->setSelected(true);
    dialog.includeSelected();
    dialog.btnOk()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "C\r\n");
    EXPECT_EQ(defaultsShown, 0);

    // "Сброс по умолчанию": asks, deletes the file, lets the window show the defaults, closes unsaved.
    messages.answer = mrNo;
    dialog.btnDefault->click();
    EXPECT_TRUE(QFile::exists(file));
    messages.answer = mrYes;
    dialog.btnDefault->click();
    EXPECT_EQ(messages.shown.last().caption, "Сброс по умолчанию");
    EXPECT_EQ(messages.shown.last().kind, mtConfirmation);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(defaultsShown, 1);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(MainWindowParts, ButtonsDialogFromTheMenuAppliesTheChoice)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TfrDualList *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        EXPECT_EQ(dialog->visibleCaptions(), QStringList({"Поиск", "За период", "Новые", "Тарификация"}));
        dialog->excludeAll();
        dialog->SrcList->item(0)->setSelected(true); // "Обновить"
        dialog->includeSelected();
        dialog->accept();
    });
    w.menuAction("N_visButtons")->trigger();
    ASSERT_TRUE(seen);
    for (int tag = 1; tag <= 15; ++tag)
        EXPECT_EQ(w.toolButtonShown(tag), tag == 1) << tag;
    QFile saved(SettingsFilePath("buttons.ini"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "\xce\xe1\xed\xee\xe2\xe8\xf2\xfc\r\n"); // "Обновить" in code page 1251
    EXPECT_TRUE(messages.shown.isEmpty());
}

namespace {

// The fields of the call list's columns as the user sees them, left to right.
QStringList shownFields(const DataGrid &grid)
{
    QStringList out;
    const QHeaderView *h = grid.horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!h->isSectionHidden(logical))
            out << grid.model()->headerData(logical, Qt::Horizontal, FieldNameRole).toString().toLower();
    }
    return out;
}

} // namespace

// The default columns show their whole bold titles beside a sort mark, the summed columns
// their footers up to eight digits; the sorted column shows its mark; the layouts of "Вид"
// are radio items of one group.
TEST_F(MainWindowParts, CallListTitlesFootersAndMarksAreWhole)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.resize(1200, 500);
    w.show();
    w.startUp();
    QFont bold = w.grid()->font();
    bold.setBold(true);
    const QFontMetrics titles(bold);
    const QFontMetrics footers(w.grid()->font());
    for (const GridColumn &c : w.grid()->columns()) {
        if (!c.visible)
            continue;
        EXPECT_GE(c.width, titles.horizontalAdvance(c.caption) + 14 + 8) << c.caption.toStdString();
    }
    const GridColumn &seconds = w.grid()->columns()[w.grid()->columnIndexOf("SpeakTimeSec")];
    EXPECT_GE(seconds.width, footers.horizontalAdvance("1 328 888") + 8);

    const int section = w.query()->fieldIndex("SpeakTimeSec");
    w.grid()->clickTitle(section, false);
    QApplication::processEvents();
    QHeaderView *header = w.grid()->horizontalHeader();
    const QImage image = header->grab().toImage();
    const int right = header->sectionViewportPosition(section) + header->sectionSize(section) - 1;
    const QColor mark = image.pixelColor(right - 8, header->height() / 2);
    EXPECT_EQ(mark, header->palette().buttonText().color()) << mark.name().toStdString();

    QActionGroup *group = w.menuAction("N_showCaptions")->actionGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExclusive());
    for (const char *name : {"N_showTBlist", "N_showTBvert"})
        EXPECT_EQ(w.menuAction(name)->actionGroup(), group) << name;
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(MainWindowParts, CallListShowsItsDesignColumnsOnly)
{
    db().ExecSql("update ats_phone set ring_money=1234.5, IntNumb=201 where CallNumb='81001'");
    db().ExecSql("update ats_phone set ring_money=0.125 where CallNumb='17'");
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.show();
    w.startUp();
    const QStringList design = {"ats_name",   "ats_datetime", "curr_datetime", "intnumb",       "linenumb",
                                "callnumb",   "direction",    "incomingmark",  "speaktimesec",  "speaktimemin",
                                "moneytarif", "ring_money",   "nametarplan",   "dtarification", "dp_name",
                                "dv_name",    "pe_name",      "do_name",       "org_name",      "disa_sec",
                                "room",       "accountcode"};
    EXPECT_EQ(shownFields(*w.grid()), design);
    // The internal fields stay with the grid, hidden: the column dialog can show them.
    for (const char *field : {"id_phone", "owner_ext", "org", "formula"}) {
        const int i = w.grid()->columnIndexOf(field);
        ASSERT_GE(i, 0) << field;
        EXPECT_FALSE(w.grid()->columns()[i].visible) << field;
    }
    const QAbstractItemModel *m = w.grid()->model();
    const int intNumb = w.query()->fieldIndex("IntNumb");
    const int lineNumb = w.query()->fieldIndex("LineNumb");
    const int atsName = w.query()->fieldIndex("ats_name");
    EXPECT_EQ(m->headerData(intNumb, Qt::Horizontal).toString(), "Внутренний номер");
    EXPECT_EQ(m->index(0, intNumb).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(m->index(0, lineNumb).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_GE(w.grid()->horizontalHeader()->sectionSize(atsName), 85); // the design width, or the title's

    // Every refresh puts the current cell into the first shown column, at the left edge.
    for (int pass = 0; pass < 2; ++pass) {
        pass == 0 ? w.btnRefreshClick() : w.periodMenuClick(ptAll);
        EXPECT_EQ(w.grid()->currentIndex().column(), atsName) << pass;
        EXPECT_EQ(w.grid()->horizontalScrollBar()->value(), 0) << pass;
    }

    // Money and its footer in their number formats; the footers in maroon.
    const int money = w.query()->fieldIndex("ring_money");
    QStringList shownMoney;
    for (int r = 0; r < w.query()->rowCount(); ++r)
        shownMoney << m->index(r, money).data().toString();
    shownMoney.sort();
    EXPECT_EQ(shownMoney, QStringList({"0.0р.", "0.13р.", "1 234.5р."}));
    EXPECT_EQ(w.grid()->footerText("ring_money"), "1 234.6");
    EXPECT_EQ(w.grid()->footerText("SpeakTimeSec"), "635");
    EXPECT_EQ(w.grid()->footerColor(), QColor(0x80, 0, 0));

    // "Копировать строку": the shown texts in on-screen order, a moved column included.
    QHeaderView *h = w.grid()->horizontalHeader();
    h->moveSection(h->visualIndex(money), 0);
    selectCall(w, "81001");
    w.copyRow();
    const QStringList copied = QApplication::clipboard()->text().split('\t');
    ASSERT_EQ(copied.size(), design.size());
    EXPECT_EQ(copied[0], "1 234.5р.");
    EXPECT_EQ(copied[1], w.query()->value(w.grid()->currentIndex().row(), "ats_name").toString());
    EXPECT_EQ(copied[4], "201");
    EXPECT_EQ(w.statusPanel(2)->text(), "Копирование строки выполнено");

    // The money format stays with its field when the column dialog moves the columns.
    TfrmSetColumns dialog;
    dialog.fillFrom(*w.grid());
    dialog.lvColumns->moveEntry(dialog.lvColumns->count() - 1, 0);
    dialog.applyTo(*w.grid());
    EXPECT_EQ(m->index(w.grid()->currentIndex().row(), money).data().toString(), "1 234.5р.");
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(MainWindowParts, HintsGoToTheMessagePanelOnly)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.show();
    w.startUp();
    const QString elapsed = w.statusPanel(3)->text();
    const QString dbUser = w.statusPanel(4)->text();
    QStatusTipEvent tip(w.toolButton(14)->statusTip());
    QApplication::sendEvent(&w, &tip);
    EXPECT_EQ(w.statusPanel(2)->text(), "Проверить поступление новых звонков (F2)");
    for (QWidget *kept : {static_cast<QWidget *>(w.clockLabel()), static_cast<QWidget *>(w.orgSelector()),
                          static_cast<QWidget *>(w.statusPanel(2)), static_cast<QWidget *>(w.statusPanel(3)),
                          static_cast<QWidget *>(w.statusPanel(4))})
        EXPECT_TRUE(kept->isVisible()) << kept->objectName().toStdString();
    EXPECT_EQ(w.statusPanel(3)->text(), elapsed);
    EXPECT_EQ(w.statusPanel(4)->text(), dbUser);
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());
}

TEST_F(MainWindowParts, ReportDesignerFlagFollowsTheLastKeyPress)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.show();
    w.startUp();
    QTest::keyClick(w.grid(), Qt::Key_F9, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(w.designerFlag());
    EXPECT_EQ(w.statusPanel(2)->text(), "Режим дизайнера отчетов");
    QTest::keyClick(w.orgSelector(), Qt::Key_F9, Qt::ControlModifier); // Ctrl alone
    EXPECT_FALSE(w.designerFlag());
    EXPECT_TRUE(w.statusPanel(2)->text().isEmpty());
}

TEST_F(MainWindowParts, ReportsOpenInTheDesignerWhenAskedFor)
{
    Messages messages;
    writeTemplate(
        "list.frf",
        "talvora-report 1\npage size=A4\nband detail height=5\n  text x=0 y=0 w=50 h=5 value=\"[CallNumb]\"\n");
    TfrmMain w(db());
    w.confirmClose = false;
    w.show();
    w.startUp();
    // The window that opens: its class name, then it is closed.
    const auto opened = [&w](const std::function<void()> &before) {
        QString name;
        QTimer::singleShot(0, [&name] {
            QWidget *modal = QApplication::activeModalWidget();
            name = modal ? BareClassName(modal->metaObject()->className()) : QString();
            if (modal)
                modal->close();
        });
        before();
        w.printReport("list.frf", "select CallNumb from ats_phone", {});
        return name;
    };
    EXPECT_EQ(opened([] {}), "ReportPreview");
    EXPECT_EQ(opened([&w] { QTest::keyClick(w.grid(), Qt::Key_F9, Qt::ControlModifier | Qt::AltModifier); }),
              "TfrmReportDesigner");
    EXPECT_EQ(opened([&w] {
                  QTest::keyClick(w.grid(), Qt::Key_F9);
                  w.settings.designer = true;
              }),
              "TfrmReportDesigner");
}

TEST_F(MainWindowParts, MenuReportsAskTheirPeriodAndSayWhenNothingIsFound)
{
    Messages messages;
    writeTemplate("printSotr_sum.frf", "talvora-report 1\npage size=A4\nband detail height=5\n"
                                       "  text x=0 y=0 w=90 h=5 value=\"[pe_name] [kol] [sec]\"\n");
    TfrmMain w(db());
    w.confirmClose = false;
    w.show();
    w.startUp();
    QDateTime asked;
    QDate from, to;
    w.askPeriod = [&](QDateTime &start, QDateTime &end) {
        asked = start;
        start = QDateTime(from, QTime(0, 0));
        end = QDateTime(to, QTime(0, 0));
        return true;
    };
    // The texts of the report window that opens; it is closed at once.
    const auto report = [&w] {
        QString texts;
        QTimer::singleShot(0, [&texts] {
            if (auto *preview = qobject_cast<reports::ReportPreview *>(QApplication::activeModalWidget())) {
                for (const reports::Page &page : preview->report().pages)
                    texts += page.texts.join('|');
                preview->close();
            }
        });
        w.findChild<QAction *>("N_printSotr_group")->trigger();
        return texts;
    };
    from = to = QDate::currentDate();
    EXPECT_EQ(report(), "Petrov 1 600");
    EXPECT_EQ(asked.date(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    EXPECT_TRUE(messages.shown.isEmpty());
    from = to = QDate(2000, 1, 1);
    EXPECT_EQ(report(), "");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, " Печать ");
    EXPECT_EQ(messages.shown[0].text.trimmed(), // the box sets its text off with a line break
              "За период c \"01.01.2000\" по \"01.01.2000\" записей по данному запросу не найдено");
}

// "Печать списка" titles the list it prints: the main period, or the period (none when it
// had none) and criteria of the search whose result the list shows.
TEST_F(MainWindowParts, ListPrintIsTitledWithTheSearchBehindTheList)
{
    Messages messages;
    writeTemplate("mainGrid.frf", "talvora-report 1\npage size=A4\nband title height=5\n"
                                  "  text x=0 y=0 w=190 h=5 value=\"[dataS]/[dataPo]/[criteria]\"\n");
    TfrmMain w(db());
    w.confirmClose = false;
    w.show();
    w.startUp();
    const auto report = [&w] {
        QString texts;
        QTimer::singleShot(0, [&texts] {
            if (auto *preview = qobject_cast<reports::ReportPreview *>(QApplication::activeModalWidget())) {
                for (const reports::Page &page : preview->report().pages)
                    texts += page.texts.join('|');
                preview->close();
            }
        });
        w.findChild<QAction *>("N22")->trigger();
        return texts;
    };
    const QString period =
        w.periodStart.date().toString("dd.MM.yyyy") + "/" + w.periodEnd.date().toString("dd.MM.yyyy") + "/";
    EXPECT_EQ(report(), period);
    TfrmSearch *duration = w.openSearch(8);
    duration->cbPeriod->setChecked(false);
    duration->seMinutes->setValue(10);
    duration->rgDirection->button(0)->setChecked(true);
    duration->btnFind->click();
    EXPECT_EQ(report(), "//Длительность разговора: от 10 мин, исходящие");
    duration->cbPeriod->setChecked(true);
    duration->dp1->setDate(QDate(2009, 5, 1));
    duration->dp2->setDate(QDate(2009, 5, 31));
    duration->btnFind->click();
    EXPECT_EQ(report(), "01.05.2009/31.05.2009/Длительность разговора: от 10 мин, исходящие");
    // A refresh brings the period list back, and its title.
    w.btnRefreshClick();
    EXPECT_EQ(report(), period);
}

// "Настройки" (Ctrl+N, administrators only): closing the window sets TimerRefrRings at
// once, without a restart, and the settings reach consts.ini.
TEST_F(MainWindowParts, SettingsWindowAppliesTheRefreshTimer)
{
    Messages messages;
    QFile::remove(SettingsFilePath("consts.ini"));
    TfrmMain w(db());
    w.confirmClose = false;
    w.show();
    w.startUp();
    auto *timer = w.findChild<QTimer *>("TimerRefrRings");
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(w.menuAction("N_settings")->shortcut(), QKeySequence("Ctrl+N"));
    // The tariff book supplies the settings window's four other tabs.
    {
        QWidget parent;
        EXPECT_NE(qobject_cast<tariffs::TariffPlansTab *>(w.settingsTabs(1, &parent)), nullptr);
        EXPECT_NE(qobject_cast<tariffs::TariffsTab *>(w.settingsTabs(2, &parent)), nullptr);
        EXPECT_NE(qobject_cast<tariffs::ZonesTab *>(w.settingsTabs(3, &parent)), nullptr);
        EXPECT_NE(qobject_cast<tariffs::BlackListTab *>(w.settingsTabs(7, &parent)), nullptr);
        EXPECT_EQ(w.settingsTabs(4, &parent), nullptr);
    }
    // Opens the settings window, lets `change` set it and closes it with the close box.
    const auto settingsWindow = [&w](const std::function<void(QWidget &)> &change) {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            opened = modal && modal->windowTitle() == "Настройки";
            if (modal) {
                change(*modal);
                modal->close();
            }
        });
        w.menuAction("N_settings")->trigger();
        QCoreApplication::processEvents(); // the check runs now when no window opened
        return opened;
    };
    EXPECT_TRUE(settingsWindow([](QWidget &settings) {
        settings.findChild<QCheckBox *>("chbAutoRefr")->setChecked(true);
        settings.findChild<QSpinBox *>("spnRefrMinutes")->setValue(1);
    }));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 60000);
    EXPECT_TRUE(w.settings.autoRefrRings);
    EXPECT_TRUE(QFile::exists(SettingsFilePath("consts.ini")));
    EXPECT_TRUE(settingsWindow([](QWidget &settings) {
        settings.findChild<QCheckBox *>("chbAutoRefr")->setChecked(false);
        settings.findChild<QSpinBox *>("spnRefrMinutes")->setValue(5);
    }));
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timer->interval(), 5 * 60000);
    EXPECT_TRUE(messages.shown.isEmpty());

    admin::CurrentUserIsAdmin = false;
    EXPECT_FALSE(settingsWindow([](QWidget &) {}));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "\r\nВы не администратор");
}

TEST_F(MainWindowParts, SortFailureIsReportedOnce)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    tdb().clearLog();
    int opened = 0;
    QObject::connect(w.query(), &QAbstractItemModel::modelReset, [&] { opened += w.query()->isOpen() ? 1 : 0; });
    w.grid()->clickTitle(w.query()->fieldIndex("SpeakTimeSec"), false);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(w.query()->sql().contains("order by SpeakTimeSec asc")) << w.query()->sql().toStdString();

    db().ExecSql("rename table ats_phone to ats_phone_away");
    w.grid()->clickTitle(w.query()->fieldIndex("SpeakTimeSec"), false);
    db().ExecSql("rename table ats_phone_away to ats_phone");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith("Ошибка: ")) << messages.shown[0].text.toStdString();
    EXPECT_EQ(tdb().logLines().filter(", Ошибка 700 ").size(), 1) << tdb().logLines().join("\n").toStdString();
}

TEST_F(MainWindowParts, GridColoursOfTheColumnDialogReachConstsIni)
{
    const GridColors saved = SharedGridColors();
    writeFile(SettingsFilePath("consts.ini"),
              "[Color]\r\nfocusedColor=111\r\nselectedColor=222\r\n[MainGrid]\r\nmaxRingTime=7\r\n");
    Messages messages;
    messages.answer = mrYes;
    {
        TfrmMain w(db());
        w.confirmClose = false;
        EXPECT_EQ(SharedGridColors().focusedColor, 111u);
        TfrmSetColumns dialog;
        dialog.resetSharedColour(true);  // "Цвет ячейки" back to the dialog's default
        dialog.resetSharedColour(false); // "Цвет строки"
        w.saveSettings();
    }
    const IniFile consts(settings::ConstsIniPath());
    EXPECT_EQ(consts.readInteger("Color", "focusedColor", 0), int(GridColors::kDialogFocusedDefault));
    EXPECT_EQ(consts.readInteger("Color", "selectedColor", 0), int(GridColors::kDialogSelectedDefault));
    EXPECT_EQ(consts.readInteger("MainGrid", "maxRingTime", 0), 7);
    SharedGridColors() = saved;
    QFile::remove(settings::ConstsIniPath());
}

// A consts.ini that is there but cannot be read is logged; the defaults stay.
TEST_F(MainWindowParts, UnreadableConstsIniIsLogged)
{
    QFile::remove(settings::ConstsIniPath());
    ASSERT_TRUE(QDir().mkpath(settings::ConstsIniPath())); // a folder in the file's place
    tdb().clearLog();
    {
        TfrmMain w(db());
        w.confirmClose = false;
        EXPECT_EQ(w.settings.maxRingTime, 10);
    }
    QDir(settings::ConstsIniPath()).removeRecursively();
    EXPECT_EQ(tdb().logLines().filter(", Ошибка № 100 сохранения настроек ").size(), 1)
        << tdb().logLines().join("\n").toStdString();
}

TEST_F(MainWindowParts, PeriodMenuKeyOnlyWithItsButton)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.show();
    w.startUp();
    int shown = 0;
    QObject::connect(w.periodPopup(), &QMenu::aboutToShow, [&] {
        ++shown;
        QTimer::singleShot(0, w.periodPopup(), &QMenu::close);
    });
    QAction *f6 = w.menuAction("key F6");
    ASSERT_NE(f6, nullptr);
    ASSERT_TRUE(w.toolButtonShown(13)); // a default button
    f6->trigger();
    EXPECT_EQ(shown, 1);
    writeFile(SettingsFilePath("buttons.ini"), "Обновить\r\n");
    w.show_VisButtons();
    ASSERT_FALSE(w.toolButtonShown(13));
    f6->trigger();
    EXPECT_EQ(shown, 1);
}

TEST_F(MainWindowParts, OrganisationSelectorRefreshesOnEnterAndOnClosingItsList)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.show();
    w.startUp();
    int opened = 0;
    QObject::connect(w.query(), &QAbstractItemModel::modelReset, [&] { opened += w.query()->isOpen() ? 1 : 0; });
    const auto searchAll = [&] {
        w.showSearch(CallListSelect() + " where 1=1");
        opened = 0;
    };
    const auto settle = [&] {
        (void)QTest::qWaitFor([&] { return opened > 0; }, 1000);
        QCoreApplication::processEvents();
    };

    searchAll();
    QTest::keyClick(w.orgSelector(), Qt::Key_Return);
    settle();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(rows(w), QStringList({"81001"})); // the period query again

    searchAll();
    w.orgSelector()->showPopup();
    w.orgSelector()->hidePopup(); // closed without a choice
    settle();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(rows(w), QStringList({"81001"}));

    // A new entry chosen in the drop-down: one refresh, for that organisation.
    searchAll();
    w.orgSelector()->showPopup();
    QAbstractItemView *view = w.orgSelector()->view();
    view->setCurrentIndex(view->model()->index(2, 0)); // Beta
    QTest::keyClick(view, Qt::Key_Return);
    settle();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(w.orgKey(), "2");
    EXPECT_TRUE(w.query()->sql().contains(" and ph.org=2")) << w.query()->sql().toStdString();
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(MainWindowParts, OpenWindowsFollowTheCurrentCall)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    w.periodMenuClick(ptAll);
    int cards = 0;
    QStringList captions;
    w.followers.callCard = [&] { ++cards; };
    w.followers.employeeCaption = [&](const QString &name) { captions << name; };
    selectCall(w, "81001");
    EXPECT_EQ(cards, 1);
    EXPECT_EQ(captions, QStringList({"Petrov"}));
    w.btnRefreshClick(); // opening the list is no row change of the user's
    EXPECT_EQ(cards, 1);

    // A failure of either is logged with its number and reaches the program's handler.
    const struct {
        bool card;
        const char *line;
    } cases[] = {{true, ", Ошибка № 99 broken"}, {false, ", Ошибка № 93 broken"}};
    for (const auto &c : cases) {
        w.periodMenuClick(ptAll);
        tdb().clearLog();
        messages.shown.clear();
        w.followers = {};
        if (c.card)
            w.followers.callCard = [] { throw AppError("broken"); };
        else
            w.followers.employeeCaption = [](const QString &) { throw AppError("broken"); };
        selectCall(w, "17");
        const QStringList log = tdb().logLines();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log[0].endsWith(c.line)) << log.join("\n").toStdString();
        EXPECT_EQ(messages.shown.size(), 1) << c.line;
    }
}

TEST_F(MainWindowParts, ClockChangeChecksTheConnection)
{
    Messages messages;
    TfrmMain w(db());
    w.confirmClose = false;
    w.timeChanged();
    EXPECT_TRUE(tdb().logLines().isEmpty());

    const ConnectionSettings good = db().settings();
    ConnectionSettings bad = good;
    bad.password = "wrong password";
    ASSERT_FALSE(db().connect(bad));
    w.timeChanged();
    ASSERT_TRUE(db().connect(good));
    const QStringList log = tdb().logLines();
    ASSERT_EQ(log.size(), 1) << log.join("\n").toStdString();
    EXPECT_TRUE(log[0].contains(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d, Ошибка № 8499, "
                                                   "изменено время компьютера: , .")))
        << log[0].toStdString();
    EXPECT_TRUE(messages.shown.isEmpty());
}

} // namespace browsing
