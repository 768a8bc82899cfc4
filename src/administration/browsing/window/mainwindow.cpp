#include "administration/browsing/window/mainwindow.h"

#include "administration/admin/core/login.h"
#include "administration/admin/window/loginwindow.h"
#include "administration/browsing/core/mainexcept.h"
#include "administration/browsing/core/periods.h"
#include "administration/browsing/window/balloonhint.h"
#include "administration/browsing/window/calendar.h"
#include "administration/browsing/window/orgselector.h"
#include "administration/browsing/window/perioddialog.h"
#include "administration/browsing/window/searchwindows.h"
#include "administration/browsing/window/sprcodes.h"
#include "administration/rating/core/jobthread.h"
#include "administration/reports/window/reportrunner.h"
#include "platform/core/sysinfo.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/inifile.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/core/sysutils.h"
#include "shared/core/textutils.h"
#include "shared/window/connection.h"
#include "shared/window/datagrid.h"
#include "shared/window/gridcolors.h"
#include "shared/window/gridexport.h"
#include "shared/window/tfrmdialog.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace browsing {

QString LaterWindowHint()
{
    return QStringLiteral("Это окно появится в следующей версии программы");
}

namespace {

struct ColumnDef {
    const char *field;
    const char *caption;
    int width;
    Qt::Alignment align;
    const char *format = "";
};

const ColumnDef kColumns[] = {
    {"ats_name", "Марка АТС", 85, Qt::AlignLeft},
    {"ats_dateTime", "Дата звонка по АТС", 120, Qt::AlignLeft},
    {"curr_dateTime", "Дата звонка по компьютеру", 120, Qt::AlignLeft},
    {"intNumb", "Внутренний номер", 70, Qt::AlignHCenter},
    {"lineNumb", "Линия", 50, Qt::AlignRight},
    {"callNumb", "Номер телефона", 110, Qt::AlignLeft},
    {"direction", "Направление", 140, Qt::AlignLeft},
    {"IncomingMark", "Входящий", 60, Qt::AlignHCenter},
    {"SpeakTimeSec", "Секунды", 60, Qt::AlignRight},
    {"SpeakTimeMin", "Минуты", 70, Qt::AlignRight},
    {"moneyTarif", "Тариф", 60, Qt::AlignRight},
    {"ring_money", "Деньги", 80, Qt::AlignRight, "# ### ##0.0#р."},
    {"NameTarPlan", "Тарифный план", 120, Qt::AlignLeft},
    {"DTarification", "Дата тарификации", 120, Qt::AlignLeft},
    {"dp_name", "Департамент", 120, Qt::AlignLeft},
    {"dv_name", "Отдел", 120, Qt::AlignLeft},
    {"pe_name", "Сотрудник", 150, Qt::AlignLeft},
    {"do_name", "Должность", 120, Qt::AlignLeft},
    {"org_name", "Организация", 120, Qt::AlignLeft},
    {"disa_sec", "Disa", 50, Qt::AlignHCenter},
    {"room", "Комната", 80, Qt::AlignLeft},
    {"accountCode", "Код авторизации", 90, Qt::AlignLeft},
};

} // namespace

TfrmMain::TfrmMain(Database &db, QWidget *parent) : QMainWindow(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Talvora"));
    {
        try {
            settings.gridColors = SharedGridColors(); // a colour the file lacks stays as it is
            QString error;
            if (!settings.load(&error))
                m_db.log().dated(QStringLiteral(", Ошибка № 100 сохранения настроек ") + error);
            SharedGridColors() = settings.gridColors;
        } catch (const std::exception &e) {
            m_db.log().dated(QStringLiteral(", Ошибка № 100 сохранения настроек ") + ErrorText(e));
        }
    }
    StartPeriod(QDateTime::currentDateTime(), periodStart, periodEnd);
    askPeriod = [this](QDateTime &start, QDateTime &end) { return AskPeriod(start, end, QString(), this); };
    settingsTabs = [this](int index, QWidget *parent) { return tariffTab(index, parent); };
    buildGrid();
    buildStatusBar();
    buildToolBar();
    buildMenus();
    m_job = new rating::JobThread(this);
    m_refrRings = new QTimer(this);
    m_refrRings->setObjectName(QStringLiteral("TimerRefrRings"));
    m_refrRings->setInterval(settings.newRingTimer * 60000);
    connect(m_refrRings, &QTimer::timeout, this, [this] { guarded([this] { importTick(); }); });
    if (settings.autoRefrRings)
        m_refrRings->start();
    resize(1100, 700);
    restoreWindowLayout();
}

TfrmMain::~TfrmMain()
{
    m_closing = true;
    // A job still running is asked to stop and waited for; what it still had to tell
    // the window is dropped with it.
    delete m_job;
    m_job = nullptr;
    try {
        saveWindowLayout();
        if (m_viewRead) // a window that never started does not overwrite them with its design state
            writeViewSettings();
    } catch (...) {
        // Both report their own failures; nothing may leave a destructor.
    }
}

void TfrmMain::buildGrid()
{
    grMain = new DataGrid(this);
    grMain->setObjectName(QStringLiteral("grMain"));
    grMain->setLogFile(m_db.log());
    QList<GridColumn> columns;
    // The design widths at least as wide as the bold titles with room for a sort mark, and
    // the summed columns as their footers up to eight digits.
    QFont titleFont = grMain->font();
    titleFont.setBold(true);
    const QFontMetrics titles(titleFont);
    const QFontMetrics footers(grMain->font());
    for (const ColumnDef &def : kColumns) {
        GridColumn c;
        c.fieldName = QString::fromUtf8(def.field);
        c.caption = QString::fromUtf8(def.caption);
        c.width = std::max(def.width, titles.horizontalAdvance(c.caption) + 26);
        if (c.fieldName == QLatin1String("SpeakTimeSec") || c.fieldName == QLatin1String("ring_money"))
            c.width = std::max(c.width, footers.horizontalAdvance(QStringLiteral("99 999 999.0")) + 16);
        c.titleBold = true;
        c.alignment = def.align | Qt::AlignVCenter;
        c.displayFormat = QString::fromUtf8(def.format);
        columns << c;
    }
    // The query brings more fields (keys, ids, the formula): they come in hidden.
    grMain->setExtraFieldsHidden(true);
    grMain->setColumns(columns);
    grMain->setFooterVisible(true);
    grMain->setFooterSum(QStringLiteral("SpeakTimeSec"), QStringLiteral("# ### ###"));
    grMain->setFooterSum(QStringLiteral("ring_money"), QStringLiteral("# ### ### ##0.0"));
    grMain->setFooterColor(QColor(0x80, 0, 0)); // maroon
    grMain->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grMain->setCellColouring([this](const QModelIndex &index, bool selected, bool focused, CellLook &look) {
        colourCell(index, selected, focused, look);
    });
    grMain->installEventFilter(this);
    // Every key press in the window, whichever control has the focus, sets or clears
    // the report designer flag.
    qApp->installEventFilter(this);
    grMain->setContextMenuPolicy(Qt::CustomContextMenu);
    qrMain = new SqlGridModel(m_db, this);
    qrMain->setName(QStringLiteral("qrMain"));
    grMain->setDataModel(qrMain);
    connect(qrMain, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_openComplete = false; });
    connect(qrMain, &QAbstractItemModel::modelReset, this, [this] {
        updateMinutesFooter();
        // An open list always has a current call: the first one, in the leftmost shown
        // column, until the user moves.
        const int column = grMain->firstVisibleColumn();
        if (!grMain->currentIndex().isValid() && grMain->model() && grMain->model()->rowCount() > 0 && column >= 0) {
            grMain->setCurrentIndex(grMain->model()->index(0, column));
            grMain->scrollTo(grMain->currentIndex());
        }
        m_openComplete = qrMain->isOpen();
        guarded([this] { followPhoto(); });
    });
    connect(grMain->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        guarded([this] {
            followPhoto();
            followCurrentCall();
        });
    });
    // A change of the sort marks re-sorts the list through the grid itself (once).
    setCentralWidget(grMain);
}

void TfrmMain::buildStatusBar()
{
    auto *bar = statusBar();
    auto *stack = new QStackedWidget(bar);
    stack->setFixedWidth(80);
    clock = new QLabel(stack);
    clock->setObjectName(QStringLiteral("clock"));
    gauge = new QProgressBar(stack);
    gauge->setObjectName(QStringLiteral("gauge"));
    stack->addWidget(clock);
    stack->addWidget(gauge);
    bar->addWidget(stack);
    panel[0] = clock;
    auto *selector = new OrgComboBox(bar);
    cbbOrg = selector;
    cbbOrg->setObjectName(QStringLiteral("cbbOrg"));
    cbbOrg->setFixedWidth(178);
    bar->addWidget(cbbOrg);
    const int widths[] = {0, 180, 500, 130, 50};
    for (int i = 1; i < 5; ++i) {
        auto *label = new QLabel(bar);
        label->setObjectName(QStringLiteral("panel%1").arg(i));
        label->setMinimumWidth(widths[i]);
        if (i != 1)
            bar->addWidget(label, i == 2 ? 1 : 0);
        panel[i] = label;
    }
    panel[1]->hide(); // the selector stands in panel 1
    m_unbound = new QToolButton(bar);
    m_unbound->setObjectName(QStringLiteral("btnUnboundCalls"));
    m_unbound->setAutoRaise(true);
    m_unbound->setToolTip(QStringLiteral("Звонки периода с внутренних номеров, не назначенных ни одному сотруднику "
                                         "(видны только в «<ВСЕ>»). Нажмите, чтобы показать их."));
    m_unbound->hide();
    bar->insertWidget(3, m_unbound); // after the messages, before the refresh time and the database
    connect(m_unbound, &QToolButton::clicked, this, [this] { guarded([this] { showUnboundCalls(); }); });
    connect(selector, &OrgComboBox::refreshWanted, this, [this] { guarded([this] { btnRefreshClick(); }); });
    m_clockTimer = new QTimer(this);
    connect(m_clockTimer, &QTimer::timeout, this, [this] {
        guarded([this] { clockTick(QTime::currentTime()); });
        if (m_timeWatch.changed())
            guarded([this] { timeChanged(); });
    });
    m_clockTimer->start(1000);
    m_timerHint = new QTimer(this);
    m_timerHint->setObjectName(QStringLiteral("TimerHint"));
    m_timerHint->setSingleShot(true);
    connect(m_timerHint, &QTimer::timeout, this, [this] {
        try {
            if (!m_balloon)
                m_balloon = new BalloonHint(this);
            m_balloon->showAt(m_hintControl, m_hintTitle, m_hintText);
        } catch (...) {
            // A balloon that cannot be shown is left out.
        }
    });
}

void TfrmMain::setStatus(int index, const QString &text)
{
    if (index == 1)
        index = 2; // panel 1 holds the selector; its texts go to the message panel
    panel[index]->setText(text);
}

void TfrmMain::startUp()
{
    fillListOrg();
    btnRefreshClick();
    readViewSettings();
    if (view.showPhoto)
        showPhoto(true, true);
    setStatus(4, DbUserText(m_db.databaseName(), admin::CurrentUserName));
    AppendLogLine(GetAppDir() + QStringLiteral("Program.log"), DateTimeText() + QStringLiteral(", Старт программы"));
    TrimWorkingSet();
}

void TfrmMain::TrimWorkingSet()
{
    try {
        platform::TrimWorkingSet();
        QCoreApplication::processEvents();
    } catch (const std::exception &e) {
        m_db.log().dated(QStringLiteral(", Ошибка № 552 ") + ExceptionClassName(e) + QStringLiteral(", ") +
                         ErrorText(e));
    }
}

void TfrmMain::sessionEnding()
{
    // The session ends: no question on close, the timers stop, and the end is noted.
    confirmClose = false;
    if (m_clockTimer)
        m_clockTimer->stop();
    m_refrRings->stop();
    m_timerHint->stop();
    AppendLogLine(GetAppDir() + QStringLiteral("Program.log"),
                  DateTimeText() + QStringLiteral(", Завершение работы системы"));
}

bool TfrmMain::refreshKeyAllowed() const
{
    const QWidget *active = QApplication::activeWindow();
    if (active && active != this)
        return false;
    // A tool window over this one may hold the keyboard while this one still counts as active.
    const QWidget *keyboard = QApplication::focusWidget();
    if (keyboard && keyboard->window() != this)
        return false;
    const QWidget *focus = focusWidget();
    return !focus || focus == this || focus == grMain || grMain->isAncestorOf(focus);
}

void TfrmMain::refreshKey()
{
    if (refreshKeyAllowed())
        btnRefreshClick();
}

QString TfrmMain::orgKey() const
{
    const int index = cbbOrg->currentIndex();
    return index >= 0 && index < orgKeys.size() ? orgKeys[index] : QString();
}

void TfrmMain::fillListOrg()
{
    const QSignalBlocker block(cbbOrg);
    cbbOrg->clear();
    orgKeys.clear();
    const OrgList list = LoadOrgList(m_db);
    if (list.isEmpty()) {
        TimedMessageDlg(
            QStringLiteral("Заполнение списка организаций"),
            QStringLiteral("\r\nСписок организаций не формировался (или все организации удалены)\r\nВнесите в "
                           "справочник организаций хотябы одну организацию и сделайте её \"текущей\"\r\n"
                           "Работа программы не возможна."),
            mtError, mbOK, true, 0, QColor(Qt::red));
        return;
    }
    cbbOrg->addItems(list.names);
    orgKeys = list.keys;
    cbbOrg->setCurrentIndex(list.selected);
}

void TfrmMain::btnRefreshClick(bool fromMenu)
{
    if (cbbOrg->count() == 0) {
        raise();
        activateWindow();
        TimedMessageDlg(
            QStringLiteral("Список организаций"),
            QStringLiteral("В справочнике организаций нет ни одной организации.\r\nВведите хотя бы одну "
                           "организацию и сделайте её \"текущей\".\r\n") +
                QStringLiteral("После ввода организаций назначьте каждому сотруднику свою организацию.").toUpper(),
            mtError, mbOK, true, 0);
        showDelayedMessage(3000, QStringLiteral("Talvora"), cbbOrg, QStringLiteral("Не заполнен список организаций"));
        return;
    }
    StartStopwatch();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    grMain->setUpdatesEnabled(false);
    try {
        qrMain->setSql(CallListQuery(periodStart.date(), periodEnd.date(), orgKey()));
        m_searchTitle.reset();
        qrMain->close();
        qrMain->open();
        grMain->setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
        setStatus(3, StopwatchText());
        setStatus(4, DbUserText(m_db.databaseName(), admin::CurrentUserName));
        getAllRingCount(fromMenu);
        countUnboundCalls();
    } catch (const std::exception &e) {
        grMain->setUpdatesEnabled(true);
        setStatus(3, StopwatchText());
        QApplication::restoreOverrideCursor();
        m_db.log().dated(QStringLiteral(", Ошибка обновления ") + ErrorText(e));
        TimedMessageDlg(QStringLiteral("Ошибка"), QStringLiteral("Ошибка № 2211 ") + ErrorText(e), mtError, mbOK, false,
                        0);
    }
}

void TfrmMain::getAllRingCount(bool fromMenu)
{
    const CallTotals totals = m_totals.read(m_db);
    setWindowTitle(TotalsCaption(totals));
    setStatus(2, TotalsStatusText(totals, fromMenu, periodStart, periodEnd));
}

void TfrmMain::periodMenuClick(int tag)
{
    if (PeriodMenuBounds(tag, QDateTime::currentDateTime(), periodStart, periodEnd))
        btnRefreshClick(true);
}

void TfrmMain::showSearch(const QString &sql, const SearchTitle &title)
{
    m_searchTitle = title;
    qrMain->close();
    qrMain->setSql(sql);
    qrMain->open();
}

void TfrmMain::colourCell(const QModelIndex &index, bool, bool, CellLook &look)
{
    try {
        const QString field = qrMain->fieldNames().value(index.column()).toLower();
        const QVariant value = qrMain->value(index.row(), index.column());
        if (field == QLatin1String("speaktimesec")) {
            if (IsLongCall(value.toLongLong(), settings.maxRingTime))
                look.background = ColorFromBgr(settings.maxRingTimeColor);
        } else if (field == QLatin1String("speaktimemin")) {
            const QString text = SqlGridModel::displayText(value).trimmed();
            qint64 seconds = 0;
            if (!text.isEmpty() && MinutesTextToSeconds(text, seconds) && IsLongCall(seconds, settings.maxRingTime))
                look.background = ColorFromBgr(settings.maxRingTimeColor);
        } else if (field == QLatin1String("callnumb")) {
            const QString number = value.toString();
            if (HasHighlightPrefix(number, settings.startNumColor))
                look.background = ColorFromBgr(settings.startNumbColor);
            if (blackList.IsBlackListed(number))
                look.background = QColor(Qt::red);
        } else if (field == QLatin1String("ats_datetime")) {
            if (qrMain->value(index.row(), QStringLiteral("isHolyday")).toInt() == 1)
                look.background = ColorFromBgr(settings.holyDaysColor);
        }
    } catch (...) {
        // A colouring failure leaves the cell as it is.
    }
}

void TfrmMain::updateMinutesFooter()
{
    try {
        const qint64 sum = qrMain->isOpen() ? qrMain->sumOf(QStringLiteral("SpeakTimeSec")).toLongLong() : 0;
        grMain->setFooterText(QStringLiteral("SpeakTimeMin"), SecondsFooterText(sum));
    } catch (const std::exception &e) {
        m_db.log().dated(QStringLiteral(", Ошибка № 1249 преобразования \"сек->мин.\": ") + ErrorText(e));
    }
}

void TfrmMain::copyCell()
{
    const QModelIndex index = grMain->currentIndex();
    if (!index.isValid())
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    QApplication::clipboard()->setText(text);
    setStatus(2, QStringLiteral("Копирование \"") + text + QStringLiteral("\""));
}

void TfrmMain::copyRow()
{
    const QModelIndex index = grMain->currentIndex();
    if (!index.isValid())
        return;
    QApplication::clipboard()->setText(grMain->shownTexts(index.row()).join(QLatin1Char('\t')));
    setStatus(2, QStringLiteral("Копирование строки выполнено"));
}

void TfrmMain::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const admin::SilentAbort &) {
    } catch (const std::exception &e) {
        MyExcept(e);
    }
}

void TfrmMain::MyExcept(const std::exception &e, QObject *sender)
{
    ExceptSender who;
    if (sender) {
        who.name = sender->objectName();
        who.className = BareClassName(sender->metaObject()->className());
    }
    const ExceptReport report = MakeExceptReport(e, who);
    // A log that cannot be written leaves the box to tell the user.
    if (report.dated)
        m_db.log().tryDated(report.logText);
    else
        m_db.log().tryLine(report.logText);
    if (report.show)
        TimedMessageDlg(report.caption, report.text, mtError, mbOK, true, report.seconds);
    if (!IsLostConnection(ErrorText(e)))
        return;
    QString serverTime;
    try {
        QString error;
        if (!m_db.connect(m_db.settings(), &error))
            throw AppError(error);
        serverTime = m_db.ServerTimeText();
        reopenAfterReconnect();
        m_db.log().dated(QStringLiteral(", Сообщение № 84-99, Подключено: ") + serverTime);
    } catch (const std::exception &first) {
        QString message = ErrorText(first);
        try {
            QString error;
            if (m_db.connect(m_db.settings(), &error)) {
                reopenAfterReconnect();
                return;
            }
            if (m_db.connect(m_db.settings(), &error))
                return;
            message = error;
        } catch (const std::exception &again) {
            message = ErrorText(again);
        }
        m_db.log().dated(QStringLiteral(", Ошибка № 84-99,  ") + serverTime + QStringLiteral(", ") + message);
    }
}

void TfrmMain::reopenAfterReconnect()
{
    if (!qrMain->sql().isEmpty())
        ReopenKeepingRow(*qrMain, grMain, QStringLiteral("id_phone"), m_db.log());
}

void TfrmMain::handleEscaped(std::exception_ptr error, QObject *receiver)
{
    try {
        std::rethrow_exception(error);
    } catch (const admin::SilentAbort &) {
    } catch (const std::exception &e) {
        MyExcept(e, receiver);
    } catch (...) {
        const ExceptReport report = MakeExceptReport(ExceptKind::Other, QStringLiteral("Неизвестная ошибка"));
        m_db.log().tryDated(report.logText);
        TimedMessageDlg(report.caption, report.text, mtError, mbOK, true, report.seconds);
    }
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this)
        keyPressedInWindow(static_cast<QKeyEvent *>(event)->modifiers());
    if (watched == grMain && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy)) {
            guarded([this] { copyCell(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::saveSettings()
{
    // The grid colours as the column dialog and the grids hold them now.
    settings.gridColors = SharedGridColors();
    QString error;
    if (!settings.save(&error))
        m_db.log().dated(QStringLiteral(", Ошибка № 101 сохранения настроек ") + error);
}

void TfrmMain::printReport(const QString &templateName, const QString &sql, const reports::ReportVariables &variables,
                           const std::function<void()> &whenEmpty)
{
    reports::PrintReport(this, m_db, templateName, sql, variables, m_db.log(), settings.designer || m_designerFlag,
                         whenEmpty);
}

void TfrmMain::keyPressedInWindow(Qt::KeyboardModifiers modifiers)
{
    const bool designer = modifiers.testFlag(Qt::ControlModifier) && modifiers.testFlag(Qt::AltModifier);
    if (designer == m_designerFlag)
        return; // the panel keeps a hint shown since
    m_designerFlag = designer;
    setStatus(2, designer ? QStringLiteral("Режим дизайнера отчетов") : QString());
}

bool TfrmMain::event(QEvent *event)
{
    // Hints go to the message panel; the other panels keep their contents.
    if (event->type() == QEvent::StatusTip) {
        setStatus(2, static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TfrmMain::showDelayedMessage(int milliseconds, const QString &title, QWidget *control, const QString &text)
{
    m_hintTitle = title;
    m_hintText = text;
    m_hintControl = control;
    m_timerHint->start(milliseconds);
}

void TfrmMain::followCurrentCall()
{
    if (!m_openComplete || !qrMain->isOpen())
        return;
    const QModelIndex current = grMain->currentIndex();
    if (!current.isValid())
        return;
    const QString peName = qrMain->value(grMain->toData(current).row(), QStringLiteral("pe_name")).toString();
    FollowCurrentCall(followers, peName, m_db.log());
}

void TfrmMain::timeChanged()
{
    QString serverTime;
    try {
        QString error;
        if (!m_db.isConnected() && !m_db.connect(m_db.settings(), &error))
            throw AppError(error);
        serverTime = m_db.ServerTimeText();
        return;
    } catch (const std::exception &) {
        // connected again below
    }
    QString error;
    try {
        if (m_db.connect(m_db.settings(), &error) || m_db.connect(m_db.settings(), &error))
            return;
    } catch (const std::exception &e) {
        error = ErrorText(e);
    }
    m_db.log().dated(QStringLiteral(", Ошибка № 8499, изменено время компьютера: ") + serverTime +
                     QStringLiteral(", ") + error);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (confirmClose && TimedMessageDlg(QStringLiteral("Завершение работы"), QStringLiteral("   Закрыть программу?   "),
                                        mtConfirmation, mbYes | mbNo, false, 0) != mrYes) {
        event->ignore();
        return;
    }
    m_refrRings->stop();
    m_clockTimer->stop();
    m_closing = true;
    // An import or rating still running stops where it next asks (what it wrote stays,
    // the import's lease is given back) and is waited for.
    m_job->cancel();
    m_job->finish();
    event->accept();
    saveWindowLayout();
}

TfrmSearch *TfrmMain::openSearch(int tag)
{
    if (tag < 2 || tag > 11)
        return nullptr;
    QPointer<TfrmSearch> &window = m_searches[tag];
    if (!window) {
        window = new TfrmSearch(
            static_cast<SearchKind>(tag - 2), m_db, [this] { return orgKey(); },
            [this, tag](const QString &sql) {
                const QPointer<TfrmSearch> search = m_searches.value(tag);
                showSearch(sql, search ? search->lastTitle() : SearchTitle{});
            },
            this);
        // Search errors carry their own numbers; they reach the program's handler
        // only after the search window added them.
        window->errorHandler = [this](const std::exception &e) { MyExcept(e); };
        window->show();
    }
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace browsing
