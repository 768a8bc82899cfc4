#pragma once

#include "administration/browsing/core/blacklist.h"
#include "administration/browsing/core/calllist.h"
#include "administration/browsing/core/viewsettings.h"
#include "administration/reports/core/reportvariables.h"
#include "administration/settings/core/programsettings.h"
#include "shared/core/systemtimewatch.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTime>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class Database;
class DataGrid;
struct CellLook;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QTimer;
class QToolButton;
class SqlGridModel;
class QToolBar;
class SettingsTab;

namespace rating {
struct JobHooks;
class JobThread;
} // namespace rating

namespace browsing {

class BalloonHint;
struct ReportDescriptor;
struct ReportRequest;
class TfrmEditMain;
class TfrmChartPeople;
class TfrmPhoto;
class TfrmSearch;
class TfrmSelectedSotr;

// The main window of the administration program: the call list of a period and an
// organisation, the toolbar of searches and jobs, the main menu and the status bar.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(Database &db, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The start steps after the window is made: organisations, the list, Program.log.
    void startUp();
    // Gives memory the program no longer needs back to the system (after start and
    // after each new calls check).
    void TrimWorkingSet();
    // The desktop session is ending: closing asks nothing, the timers stop, Program.log
    // notes it.
    void sessionEnding();

    // The controls the tests and the snapshots drive.
    DataGrid *grid() const { return grMain; }
    SqlGridModel *query() const { return qrMain; } // the call list; null until it is made
    QComboBox *orgSelector() const { return cbbOrg; }
    QLabel *clockLabel() const { return clock; }
    QProgressBar *progressBar() const { return gauge; }
    QLabel *statusPanel(int index) const { return panel[index]; } // 0..4
    QMenu *periodPopup() const { return periodMenu; }
    // The status bar's count of the period's calls that belong to no employee (hidden
    // when there are none); a click lists them.
    QToolButton *unboundCallsButton() const { return m_unbound; }
    void countUnboundCalls();
    void showUnboundCalls();
    // Ctrl and Alt were both held at the last key press in the window: the reports
    // chosen now open in the report designer.
    bool designerFlag() const { return m_designerFlag; }
    // Runs a report of the template `templateName` (folder shablon) over the rows of
    // `sql`: the preview, or the report designer when "[Print] designer" is on or Ctrl
    // and Alt were held at the last key press.
    // `whenEmpty` is called when the query has no rows (the report is shown all the same).
    void printReport(const QString &templateName, const QString &sql, const reports::ReportVariables &variables,
                     const std::function<void()> &whenEmpty = {});
    // A report of the "Печать" menu: asks what it needs (period, year, rooms' dates and
    // organisation), then runs it; the organisation is the selector's unless the report
    // has its own.
    void runMenuReport(const ReportDescriptor &report);
    // "Звонки по сотрудникам/абонентам": the period dialog, then the per-employee chart
    // window (its "Таблица" runs the report of the same period).
    void openPeopleChart(const ReportDescriptor &report);
    // Shows the chart window; exec() unless replaced (checks).
    std::function<void(TfrmChartPeople &)> showPeopleChart;

    QDateTime periodStart;
    QDateTime periodEnd;
    settings::ProgramSettings settings;
    // The numbers the call list shows in red.
    BlackList blackList;
    // Keys parallel to cbbOrg's entries.
    QStringList orgKeys;

    // The key of the selected organisation (AllOrgKey for all; empty when the selector is empty).
    QString orgKey() const;
    // Rebuilds the call list query for the period and organisation and opens it.
    void btnRefreshClick(bool fromMenu = false);
    void fillListOrg();
    void getAllRingCount(bool fromMenu);
    // A quick period of the period menu (tag 100..105).
    void periodMenuClick(int tag);
    // "Новые" (fromButton: with the count boxes) and F2.
    void newCallsCheck(bool fromButton);
    // A tick of TimerRefrRings: the import (no counts, no beep, no boxes), and the rating of
    // what it brought when "Тарифицировать после импорта по таймеру" is on.
    void importTick();
    // "Тарификация" and F7.
    void btnObrabotClick();
    // The import of "Новые", F2 and the timer and the rating of "Тарификация" run on a thread
    // of their own with a connection of their own, one at a time: while one runs the window
    // goes on (its status panels and gauge follow the job) and another one is not started.
    // When it ends, the list is reopened on the same call and the caption's totals follow;
    // what it raised goes to the program's handler.
    bool jobRunning() const;
    // Waits for the running job and takes its end at once (closing, checks).
    void finishJob();
    // Called on the job's thread with the job's connection and hooks before each job (checks).
    std::function<void(Database &db, const rating::JobHooks &hooks)> beforeJob;
    void copyCell();
    void copyRow();
    // Opens the search window of a toolbar tag (2..11), once: a second call brings it to the front.
    TfrmSearch *openSearch(int tag);
    // "Редактирование" (menu, context menu, Ctrl+E, double click): the call card of the
    // current call, for administrators, one at a time; nothing on an empty list.
    void openCallCard();
    TfrmEditMain *callCard() const;
    // "Сервисные функции": the maintenance window, modal, for administrators.
    void openServiceWindow();
    // Replaces the list's query by a search's text and opens it (the period stays).
    void showSearch(const QString &sql, const SearchTitle &title = {});

    // The handler of every error no window handled: logs the line of its kind, shows
    // its box and, when the server connection was lost, connects again and reopens
    // the list. sender: the object the failed event was for (may be null).
    void MyExcept(const std::exception &e, QObject *sender = nullptr);
    // The same for an exception escaped from an event handler (any type).
    void handleEscaped(std::exception_ptr error, QObject *receiver);
    // Runs an action: a SilentAbort ends it quietly, other errors go to MyExcept.
    void guarded(const std::function<void()> &action);

    // The button of a toolbar tag (1..15).
    QToolButton *toolButton(int tag) const { return m_buttons.value(tag); }
    // Whether the button of a tag is shown on the toolbar.
    bool toolButtonShown(int tag) const;
    // The menu action of a name (N_reLogin, ...).
    QAction *menuAction(const QString &name) const { return m_actions.value(name); }

    // Writes consts.ini back (the program end), the grids' shared colours included.
    void saveSettings();

    // Stores title, text and control and starts TimerHint; when it fires, a balloon with
    // them points at the control (errors ignored).
    void showDelayedMessage(int milliseconds, const QString &title, QWidget *control, const QString &text);
    QTimer *timerHint() const { return m_timerHint; }
    BalloonHint *balloon() const { return m_balloon; }

    // The windows that follow the list's current call (set while they are open).
    CallFollowers followers;
    // The system clock was set: makes sure the connection is up ("Ошибка № 8499").
    void timeChanged();

    // Settings of admin.ini: the photo and the toolbar layout (read by startUp, written
    // when a started window is destroyed).
    ViewSettings view;
    // Reads them and applies the visible buttons and the layout ("Ошибка № 8900-001 ").
    void readViewSettings();
    // Writes them ("Ошибка № 8900-002 "); false on failure.
    bool writeViewSettings();
    // The toolbar layout of a "Вид" item tag (1..3); other tags change nothing.
    void reorderToolBar(int tag);
    // Shows exactly the buttons Setting/buttons.ini lists ("Ошибка № 4000-800 ").
    void show_VisButtons();
    QToolBar *toolBar() const { return m_toolBar; }
    // "Настройка главной панели кнопок": the button dialog; true when it was closed with OK.
    bool editVisibleButtons();
    // "Настройка таблицы" of grMain; a layout reset there clears section TfrmMain (resetLayout)
    // and closes the window.
    void editColumns();
    Q_INVOKABLE void resetLayout();

    // Window position, size and grMain's layout in section TfrmMain of General.ini.
    void restoreWindowLayout();
    void saveWindowLayout();

    // The photo window: open (or to the front) when on, closed when off ("Ошибка № 2311";
    // quiet: errors ignored).
    void showPhoto(bool on, bool quiet = false);
    TfrmPhoto *photoWindow() const;
    // Loads the photo of the current call's employee into the photo window, when open.
    void followPhoto();

    // One second of the status bar clock: the clock text and the daily archive reminder.
    void clockTick(const QTime &now);
    // Opens the archive window modally; unset until the program has one.
    std::function<void()> openArchiveWindow;

    // "Настройки" (administrators only): the settings window; on closing, the refresh
    // timer takes its settings and the list is painted in its colours.
    void openSettings();
    // The settings window's tabs that other subsystems supply (null: a placeholder); the
    // tariff book's unless replaced.
    std::function<SettingsTab *(int index, QWidget *parent)> settingsTabs;
    // The tariff book's tab of a settings window's index, tied to this window: a change
    // of the black list repaints the call list, the code list prints as the menu does.
    SettingsTab *tariffTab(int index, QWidget *parent);
    // TimerRefrRings on or off, every `minutes` minutes.
    void applyRefreshTimer(bool enabled, int minutes);

    // On minimising hides the program's open tool windows (searches, photo, ...), on
    // restoring shows them again ("Ошибка свертывания видимых форм ").
    void collapseChildForm(bool hide);

    // F5 refreshes only while the window itself or grMain has the focus.
    bool refreshKeyAllowed() const;
    void refreshKey();
    // Asks before closing unless set (session end, checks).
    bool confirmClose = true;

    // Hook for the rating period: the calendar dialog unless replaced (checks).
    std::function<bool(QDate &from, QDate &to, QString &orgKey, QString &orgText)> askRatingPeriod;
    // Hook for the period dialog of "Поиск": AskPeriod unless replaced.
    std::function<bool(QDateTime &start, QDateTime &end)> askPeriod;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildGrid();
    void buildStatusBar();
    void buildToolBar();
    void buildMenus();
    void colourCell(const QModelIndex &index, bool selected, bool focused, CellLook &look);
    void updateMinutesFooter();
    QAction *addAction(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &shortcut,
                       std::function<void()> handler, bool later = false, const QString &hint = QString());
    void setStatus(int index, const QString &text);
    void buildPrintMenu(QMenu *print);
    void runReport(const ReportDescriptor &report, const ReportRequest &request);
    bool askRoomsPeriod(ReportRequest &request);
    void openReportDialog(const ReportDescriptor &report);
    // The per-employee window's current call (the list's current row).
    void updateSelectedSotr();
    QList<int> askReportYears(const QString &orgKey);
    void keyPressedInWindow(Qt::KeyboardModifiers modifiers);
    // The check marks of the three layout items from view.
    void syncLayoutChecks();
    void reopenAfterReconnect();
    void followCurrentCall();
    // Status texts, gauge and boxes of an import or rating run; boxes close after noticeSeconds (0: stay).
    rating::JobHooks jobHooks(int noticeSeconds);
    // Starts a job on the job thread unless one runs (false then). When it ends the clock
    // takes the gauge's place again; then ended runs unless the job raised (the handler
    // gets that) or the window is closing.
    bool startJob(const std::function<void(Database &, const rating::JobHooks &)> &job,
                  const std::function<void()> &ended);
    // The import (and, when rate, the rating of the imported calls' days); when it ends the
    // caption's totals are read again, the list is reopened on the same call and ended
    // gets the totals.
    bool importNewCalls(bool rate, const std::function<void(const CallTotals &totals)> &ended = {});
    // What a job's end shows again (the list, the calls of no employee), read on the job's
    // thread after the job (refreshAfterJob reads here what does not fit any more).
    struct JobRefresh;
    std::shared_ptr<JobRefresh> refreshBeforeJob() const;
    static void readRefresh(Database &db, JobRefresh &refresh);
    void refreshAfterJob(const JobRefresh &refresh);

    Database &m_db;
    // Controls, named as in the window's design.
    DataGrid *grMain = nullptr;
    SqlGridModel *qrMain = nullptr;
    QComboBox *cbbOrg = nullptr;
    QLabel *clock = nullptr;
    QProgressBar *gauge = nullptr;
    QLabel *panel[5] = {};
    QMenu *periodMenu = nullptr;
    QToolButton *m_unbound = nullptr;
    QHash<int, QToolButton *> m_buttons;
    QHash<int, QAction *> m_buttonActions; // the toolbar's actions of the buttons
    bool m_arcTimeReported = false;
    QHash<QString, QAction *> m_actions;
    QTimer *m_clockTimer = nullptr;
    QTimer *m_refrRings = nullptr;
    rating::JobThread *m_job = nullptr;
    // The caption's totals of the whole call table, counted once and then followed.
    CallTotalsCache m_totals;
    bool m_archiveOpen = false;
    // The stored archive time already reported as bad (reported once).
    QString m_badArcTime;
    bool m_layoutSaved = false;
    bool m_closing = false;
    bool m_viewRead = false;
    QToolBar *m_toolBar = nullptr;
    QPointer<TfrmPhoto> m_photo;
    QList<QPointer<QWidget>> m_collapsed; // hidden with the minimised window
    QHash<int, QPointer<TfrmSearch>> m_searches;
    std::optional<SearchTitle> m_searchTitle; // set while a search's result fills the list
    QTimer *m_timerHint = nullptr;
    BalloonHint *m_balloon = nullptr;
    QString m_hintTitle;
    QString m_hintText;
    QPointer<QWidget> m_hintControl;
    // qrMain finished opening: its row changes are the user's (cleared while it opens).
    bool m_openComplete = false;
    bool m_designerFlag = false;
    QPointer<TfrmSelectedSotr> m_selectedSotr;
    QPointer<TfrmEditMain> m_callCard;
    SystemTimeWatch m_timeWatch;
};

// Text of actions whose window comes with a later version.
QString LaterWindowHint();

} // namespace browsing
