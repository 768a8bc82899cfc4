#include "mainwindow.h"

#include "aboutbox.h"
#include "apperror.h"
#include "apphome.h"
#include "applog.h"
#include "balloonhint.h"
#include "buttonsdialog.h"
#include "calendar.h"
#include "callimport.h"
#include "connection.h"
#include "database.h"
#include "datagrid.h"
#include "gridcolors.h"
#include "gridexport.h"
#include "inifile.h"
#include "login.h"
#include "loginwindow.h"
#include "mainexcept.h"
#include "orgselector.h"
#include "perioddialog.h"
#include "periods.h"
#include "photowindow.h"
#include "ratingjob.h"
#include "ratingrun.h"
#include "searchwindows.h"
#include "setcolumns.h"
#include "sprcodes.h"
#include "sqlgridmodel.h"
#include "sysinfo.h"
#include "sysutils.h"
#include "textutils.h"
#include "tfrmdialog.h"
#include "timedmessage.h"
#include "windowlayout.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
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

QString LaterWindowHint()
{
    return QStringLiteral("Это окно появится в следующей версии программы");
}

namespace {

struct ButtonDef {
    int tag;
    const char *name;
    const char *caption;
    const char *hint; // tooltip|status text
    QStyle::StandardPixmap icon;
};

const ButtonDef kButtons[] = {
    {1, "btnRefresh", "Обновить", "Звонки за месяц (F5)", QStyle::SP_BrowserReload},
    {2, "btnDeps", "Департ.", "Департаменты|Звонки по департаментам", QStyle::SP_DirHomeIcon},
    {3, "btnDiv", "Отделы", "Отделы|Звонки по отделам", QStyle::SP_DirIcon},
    {4, "btnDoljn", "Должности", "Должности|Звонки по должностям", QStyle::SP_FileDialogDetailedView},
    {5, "btnPeople", "Сотр.", "Сотрудники|Звонки по сотрудникам", QStyle::SP_FileDialogInfoView},
    {6, "btnIntNumb", "Внутр.ном.", "Внутренний номер|Поиск звонков по внутренним и внешним номерам",
     QStyle::SP_ComputerIcon},
    {7, "btnOutgoing", "Звонки", "Номера|Поиск входящих и исходящих звонков", QStyle::SP_DriveNetIcon},
    {8, "btnMaxTime", "Длит.", "Длительность|Поиск по длительности разговора", QStyle::SP_MediaSeekForward},
    {9, "btnLines", "Линии", "Линии|Поиск по внешним линиям", QStyle::SP_DriveHDIcon},
    {10, "btnMobiles", "Мобильные", "Мобильные номера|Поиск по мобильным операторам", QStyle::SP_DriveCDIcon},
    {11, "btnSelTarPlan", "Тарифн.планы", "Тарифные планы|Поиск по тарифным планам", QStyle::SP_FileDialogListView},
    {12, "btnFindAll", "Поиск", "Выбор промежутка дат для отображения в таблице (F3)",
     QStyle::SP_FileDialogContentsView},
    {13, "btnPeriod", "За период", "Быстрый поиск (F6)", QStyle::SP_FileDialogStart},
    {14, "btnRenewRecord", "Новые", "Проверить поступление новых звонков (F2)", QStyle::SP_ArrowDown},
    {15, "btnObrabot", "Тарификация", "Тарифицировать звонки (F7)", QStyle::SP_DialogApplyButton},
};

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

QString tooltipOf(const QString &hint)
{
    return hint.section(QLatin1Char('|'), 0, 0);
}

QString statusOf(const QString &hint)
{
    return hint.contains(QLatin1Char('|')) ? hint.section(QLatin1Char('|'), 1) : hint;
}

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
    buildGrid();
    buildStatusBar();
    buildToolBar();
    buildMenus();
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
    for (const ColumnDef &def : kColumns) {
        GridColumn c;
        c.fieldName = QString::fromUtf8(def.field);
        c.caption = QString::fromUtf8(def.caption);
        c.width = def.width;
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

void TfrmMain::buildToolBar()
{
    auto *bar = addToolBar(QStringLiteral("Главная панель"));
    m_toolBar = bar;
    bar->setObjectName(QStringLiteral("tbMain"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto *barMenu = new QMenu(this);
    QAction *barButtons = barMenu->addAction(QStringLiteral("Настройка главной панели кнопок"));
    connect(barButtons, &QAction::triggered, this, [this] { guarded([this] { editVisibleButtons(); }); });
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this,
            [bar, barMenu](const QPoint &pos) { barMenu->popup(bar->mapToGlobal(pos)); });
    periodMenu = new QMenu(this);
    const char *periods[] = {"Сегодня", "Вчера", "За неделю", "За месяц", "За год", "Все звонки"};
    for (int i = 0; i < 6; ++i) {
        QAction *a = periodMenu->addAction(QString::fromUtf8(periods[i]));
        const int tag = ptToday + i;
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag] { guarded([this, tag] { periodMenuClick(tag); }); });
    }
    for (const ButtonDef &def : kButtons) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QString::fromUtf8(def.name));
        button->setText(QString::fromUtf8(def.caption));
        const QString hint = QString::fromUtf8(def.hint);
        button->setToolTip(tooltipOf(hint));
        button->setStatusTip(statusOf(hint));
        button->setIcon(style()->standardIcon(def.icon));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        m_buttonActions.insert(def.tag, bar->addWidget(button));
        m_buttons.insert(def.tag, button);
    }
    const auto onClick = [this](int tag, std::function<void()> f) {
        connect(m_buttons[tag], &QToolButton::clicked, this, [this, f] { guarded(f); });
    };
    onClick(1, [this] { btnRefreshClick(); });
    onClick(12, [this] {
        QDateTime start, end;
        QDate first, last;
        MonthBounds(QDate::currentDate(), first, last);
        start = QDateTime(first, QTime(0, 0));
        end = QDateTime(last, QTime(0, 0));
        if (askPeriod && askPeriod(start, end)) {
            periodStart = start;
            periodEnd = end;
            btnRefreshClick();
        }
    });
    m_buttons[13]->setMenu(periodMenu);
    m_buttons[13]->setPopupMode(QToolButton::InstantPopup);
    onClick(14, [this] { newCallsCheck(true); });
    onClick(15, [this] { btnObrabotClick(); });
    for (int tag = 2; tag <= 11; ++tag)
        onClick(tag, [this, tag] { openSearch(tag); });
    if (!askPeriod) {
        m_buttons[12]->setEnabled(false);
        m_buttons[12]->setToolTip(m_buttons[12]->toolTip() + QStringLiteral(". ") + LaterWindowHint());
    }
}

QAction *TfrmMain::addAction(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &shortcut,
                             std::function<void()> handler, bool later, const QString &hint)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    if (!hint.isEmpty())
        a->setStatusTip(hint);
    if (later) {
        a->setEnabled(false);
        a->setToolTip(LaterWindowHint());
        a->setStatusTip(LaterWindowHint());
    } else if (handler) {
        connect(a, &QAction::triggered, this, [this, handler] { guarded(handler); });
    }
    menu->setToolTipsVisible(true);
    m_actions.insert(name, a);
    return a;
}

void TfrmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    QMenu *file = bar->addMenu(QStringLiteral("Файл"));
    addAction(
        file, QStringLiteral("N_reLogin"), QStringLiteral("Перерегистрация"), {},
        [this] {
            if (ShowLogin(m_db, this)) {
                btnRefreshClick();
            } else {
                TimedMessageDlg(QStringLiteral("Авторизация"), QStringLiteral("\r\n Перерегистрация не выполнена "),
                                mtWarning, mbOK, false, 10);
                CurrentUserIsAdmin = false;
            }
        },
        false, QStringLiteral("Смена пользователя программы"));
    addAction(file, QStringLiteral("N_reconnect"), QStringLiteral("Подключиться к другой базе данных"), {}, [this] {
        ConnectHooks hooks;
        hooks.beforeReconnect = [this] {
            qrMain->close();
            blackList.close();
        };
        hooks.afterReconnect = [this] {
            blackList.reload(m_db);
            fillListOrg();
            setStatus(4, DbUserText(m_db.databaseName(), CurrentUserName));
        };
        hooks.login = [this] { return ShowLogin(m_db, this); };
        hooks.clearUser = [] {
            CurrentUserName.clear();
            CurrentUserIsAdmin = false;
        };
        hooks.terminate = [this] {
            confirmClose = false;
            close();
        };
        hooks.reloadCallList = [this] {
            btnRefreshClick();
            periodStart = periodEnd = QDateTime::currentDateTime();
            qrMain->setSql(CallListQuery(periodStart.date(), periodEnd.date(), orgKey()));
            qrMain->open();
        };
        ReconnectTalvora(m_db, hooks);
    });
    addAction(file, QStringLiteral("N_terminate"), QStringLiteral("Закрыть программу"), {}, [this] { close(); });

    QMenu *service = bar->addMenu(QStringLiteral("Сервис"));
    addAction(service, QStringLiteral("N_settings"), QStringLiteral("Настройки"),
              QKeySequence(QStringLiteral("Ctrl+N")), {}, true);
    addAction(service, QStringLiteral("N_editMain"), QStringLiteral("Редактирование"),
              QKeySequence(QStringLiteral("Ctrl+E")), {}, true);
    addAction(service, QStringLiteral("N_arxiv"), QStringLiteral("Архивация"), QKeySequence(QStringLiteral("Ctrl+A")),
              {}, true);
    addAction(service, QStringLiteral("N_arcFromNet"), QStringLiteral("Управление базой данных"), {}, {}, true);
    QAction *photo = addAction(service, QStringLiteral("N_showPhoto"), QStringLiteral("Показывать фотографию"), {}, {});
    photo->setCheckable(true);
    photo->setChecked(view.showPhoto);
    connect(photo, &QAction::triggered, this, [this](bool checked) { showPhoto(checked); });
    addAction(service, QStringLiteral("N_serviceF"), QStringLiteral("Сервисные функции"), {}, {}, true);

    QMenu *viewMenu = bar->addMenu(QStringLiteral("Вид"));
    const char *layouts[][2] = {{"N_showCaptions", "Без надписей"},
                                {"N_showTBlist", "Горизонтально с надписями"},
                                {"N_showTBvert", "Вертикально с надписями"}};
    for (int i = 0; i < 3; ++i) {
        const int tag = i + 1;
        QAction *item =
            addAction(viewMenu, QString::fromLatin1(layouts[i][0]), QString::fromUtf8(layouts[i][1]), {}, [this, tag] {
                view.setLayout(tag);
                reorderToolBar(tag);
            });
        item->setCheckable(true);
        item->setData(tag);
    }
    syncLayoutChecks();
    addAction(viewMenu, QStringLiteral("N_visButtons"), QStringLiteral("Настройка главной панели кнопок"), {},
              [this] { editVisibleButtons(); });

    QMenu *books = bar->addMenu(QStringLiteral("Справочники"));
    addAction(books, QStringLiteral("N_org"), QStringLiteral("Организации"), {}, {}, true);
    addAction(books, QStringLiteral("N_departm"), QStringLiteral("Департаменты"),
              QKeySequence(QStringLiteral("Ctrl+D")), {}, true);
    addAction(books, QStringLiteral("N_division"), QStringLiteral("Отделы"), QKeySequence(QStringLiteral("Ctrl+O")), {},
              true);
    addAction(books, QStringLiteral("N_doljn"), QStringLiteral("Должности"), {}, {}, true);
    addAction(books, QStringLiteral("N_sotr"), QStringLiteral("Сотрудники/абоненты АТС"),
              QKeySequence(QStringLiteral("Ctrl+W")), {}, true);
    addAction(books, QStringLiteral("N_rooms"), QStringLiteral("Комната/место"), {}, {}, true);
    addAction(books, QStringLiteral("N_eq"), QStringLiteral("Склад"), {}, {}, true);

    QMenu *print = bar->addMenu(QStringLiteral("Печать"));
    print->setToolTipsVisible(true);
    print->menuAction()->setToolTip(LaterWindowHint());
    print->setEnabled(false);

    QMenu *exportMenu = bar->addMenu(QStringLiteral("Экспорт"));
    const auto exporter = [this](CallListExport kind) { return [this, kind] { ExportCallList(this, *grMain, kind); }; };
    addAction(exportMenu, QStringLiteral("N_excelExp"), QStringLiteral("Excel"), {}, exporter(CallListExport::Excel));
    addAction(exportMenu, QStringLiteral("N_html_exp"), QStringLiteral("Html"), {}, exporter(CallListExport::Html));
    addAction(exportMenu, QStringLiteral("N_rtf_exp"), QStringLiteral("Word"), {}, exporter(CallListExport::Word));

    QMenu *import = bar->addMenu(QStringLiteral("Импорт"));
    addAction(import, QStringLiteral("frp1"), QStringLiteral("Из файла *.frp"), {}, {}, true);

    QMenu *help = bar->addMenu(QStringLiteral("Help"));
    addAction(help, QStringLiteral("N_help"), QStringLiteral("Help"), QKeySequence(Qt::Key_F1), {}, true);
    addAction(help, QStringLiteral("N_about"), QStringLiteral("О программе"), {}, [this] {
        TfrmAbout about(AboutVariant::Talvora, this);
        about.exec();
    });
    QAction *codes = bar->addAction(QStringLiteral("Справочник кодов"));
    codes->setObjectName(QStringLiteral("N_sprKodov"));
    codes->setShortcut(QKeySequence(QStringLiteral("Ctrl+F1")));
    connect(codes, &QAction::triggered, this, [this] {
        guarded([this] {
            TfrmSprCodes dialog(m_db, this);
            dialog.exec();
        });
    });
    m_actions.insert(QStringLiteral("N_sprKodov"), codes);

    // Keyboard actions.
    const auto key = [this](const QKeySequence &seq, std::function<void()> f) {
        auto *a = new QAction(this);
        a->setObjectName(QStringLiteral("key ") + seq.toString(QKeySequence::PortableText));
        m_actions.insert(a->objectName(), a);
        a->setShortcut(seq);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, f] { guarded(f); });
        QMainWindow::addAction(a);
    };
    key(Qt::Key_F5, [this] { refreshKey(); });
    key(Qt::Key_F2, [this] { newCallsCheck(false); });
    key(Qt::Key_F3, [this] { m_buttons[12]->click(); });
    key(Qt::Key_F6, [this] {
        if (toolButtonShown(13))
            m_buttons[13]->showMenu();
    });
    key(Qt::Key_F7, [this] { btnObrabotClick(); });
    key(Qt::Key_F8, [this] {
        cbbOrg->setFocus();
        cbbOrg->showPopup();
    });
    key(QKeySequence(QStringLiteral("Ctrl+Alt+T")), [this] {
        if (TimedMessageDlg(QStringLiteral("Очистка таблицы"), QStringLiteral("Очистить таблицу звонков?"),
                            mtConfirmation, mbYes | mbNo, false, 10, ButtonFaceColor(), false) == mrYes) {
            EmptyCallTable(m_db);
            btnRefreshClick();
        }
    });

    // Context menu of the grid.
    auto *context = new QMenu(this);
    QAction *columnsAction = context->addAction(QStringLiteral("Настройка таблицы"));
    connect(columnsAction, &QAction::triggered, this, [this] { guarded([this] { editColumns(); }); });
    QAction *buttonsAction = context->addAction(QStringLiteral("Настройка главной панели кнопок"));
    connect(buttonsAction, &QAction::triggered, this, [this] { guarded([this] { editVisibleButtons(); }); });
    QAction *editAction = context->addAction(QStringLiteral("Редактирование"));
    editAction->setEnabled(false);
    context->addSeparator();
    auto *copyRowAction = context->addAction(QStringLiteral("Копировать строку"));
    auto *copyCellAction = context->addAction(QStringLiteral("Копировать ячейку"));
    QMenu *exportSub = context->addMenu(QStringLiteral("Экспорт"));
    exportSub->addAction(QStringLiteral("Excel"), this,
                         [this] { guarded([this] { ExportCallList(this, *grMain, CallListExport::Excel); }); });
    exportSub->addAction(QStringLiteral("Html"), this,
                         [this] { guarded([this] { ExportCallList(this, *grMain, CallListExport::Html); }); });
    exportSub->addAction(QStringLiteral("Word"), this,
                         [this] { guarded([this] { ExportCallList(this, *grMain, CallListExport::Word); }); });
    connect(copyRowAction, &QAction::triggered, this, [this] { guarded([this] { copyRow(); }); });
    connect(copyCellAction, &QAction::triggered, this, [this] { guarded([this] { copyCell(); }); });
    connect(grMain, &QWidget::customContextMenuRequested, this,
            [this, context](const QPoint &pos) { context->popup(grMain->viewport()->mapToGlobal(pos)); });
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
    setStatus(4, DbUserText(m_db.databaseName(), CurrentUserName));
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
                  DateTimeText() + QStringLiteral(", Завершение работы Windows"));
}

void TfrmMain::readViewSettings()
{
    m_viewRead = true;
    show_VisButtons();
    try {
        const IniFile admin(SettingsFilePath(QStringLiteral("admin.ini")), true);
        view.read(admin);
        if (QAction *photo = menuAction(QStringLiteral("N_showPhoto")))
            photo->setChecked(view.showPhoto);
        syncLayoutChecks();
        reorderToolBar(view.layout());
    } catch (const std::exception &e) {
        m_db.log().line(QStringLiteral("Ошибка № 8900-001 ") + ErrorText(e));
        TimedMessageDlg(QStringLiteral("Ошибка"), QStringLiteral("Ошибка чтения настроек программы ") + ErrorText(e),
                        mtError, mbOK, false, 0);
    }
}

bool TfrmMain::writeViewSettings()
{
    if (QAction *photo = menuAction(QStringLiteral("N_showPhoto")))
        view.showPhoto = photo->isChecked();
    try {
        IniFile admin(SettingsFilePath(QStringLiteral("admin.ini")), true);
        view.write(admin);
        return true;
    } catch (const std::exception &e) {
        try {
            m_db.log().line(QStringLiteral("Ошибка № 8900-002 ") + ErrorText(e));
        } catch (...) {
        }
        TimedMessageDlg(QStringLiteral("Ошибка"),
                        QStringLiteral("Ошибка сохранения настроек программы ") + ErrorText(e), mtError, mbOK, false,
                        0);
        return false;
    }
}

void TfrmMain::syncLayoutChecks()
{
    const bool checks[] = {view.showCaptions, view.showTBlist, view.showTBvert};
    const char *names[] = {"N_showCaptions", "N_showTBlist", "N_showTBvert"};
    for (int i = 0; i < 3; ++i)
        if (QAction *item = menuAction(QString::fromLatin1(names[i])))
            item->setChecked(checks[i]);
}

void TfrmMain::reorderToolBar(int tag)
{
    Qt::ToolButtonStyle style;
    switch (tag) {
    case tlIconsOnly:
        style = Qt::ToolButtonIconOnly;
        break;
    case tlCaptionBeside:
        style = Qt::ToolButtonTextBesideIcon;
        break;
    case tlCaptionUnder:
        style = Qt::ToolButtonTextUnderIcon;
        break;
    default:
        return;
    }
    syncLayoutChecks();
    m_toolBar->setToolButtonStyle(style);
    for (QToolButton *button : std::as_const(m_buttons)) {
        button->setToolButtonStyle(style);
        button->adjustSize();
    }
    m_toolBar->adjustSize();
}

void TfrmMain::show_VisButtons()
{
    try {
        QStringList captions;
        QList<int> tags;
        for (const ButtonDef &def : kButtons) {
            captions << QString::fromUtf8(def.caption);
            tags << def.tag;
        }
        const QList<bool> visible = VisibleButtons(SettingsFilePath(QStringLiteral("buttons.ini")), captions);
        for (int i = 0; i < tags.size(); ++i)
            if (QAction *action = m_buttonActions.value(tags[i]))
                action->setVisible(visible.value(i));
    } catch (const std::exception &e) {
        m_db.log().line(QStringLiteral("Ошибка № 4000-800 ") + ErrorText(e));
    }
}

bool TfrmMain::editVisibleButtons()
{
    QStringList captions;
    QList<bool> visible;
    for (const ButtonDef &def : kButtons) {
        captions << QString::fromUtf8(def.caption);
        visible << toolButtonShown(def.tag);
    }
    TfrDualList dialog(
        captions, visible, SettingsFilePath(QStringLiteral("buttons.ini")), [this] { show_VisButtons(); }, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    show_VisButtons();
    return true;
}

void TfrmMain::editColumns()
{
    EditGridColumns(grMain);
}

void TfrmMain::resetLayout()
{
    IniFile general(SettingsFilePath(QStringLiteral("General.ini")));
    general.eraseSection(QStringLiteral("TfrmMain"));
}

bool TfrmMain::toolButtonShown(int tag) const
{
    const QAction *action = m_buttonActions.value(tag);
    return action && action->isVisible();
}

void TfrmMain::restoreWindowLayout()
{
    LoadWindowLayout(this, {grMain}, SettingsFilePath(QStringLiteral("General.ini")), QStringLiteral("TfrmMain"),
                     wlAll);
    KeepFormOnScreen(this); // a position stored on a larger or second screen
}

void TfrmMain::saveWindowLayout()
{
    if (m_layoutSaved)
        return;
    m_layoutSaved = true;
    if (!layoutSaveEnabled) {
        layoutSaveEnabled = true; // skipped once after a layout reset
        return;
    }
    SaveWindowLayout(this, {grMain}, SettingsFilePath(QStringLiteral("General.ini")), QStringLiteral("TfrmMain"),
                     wlAll);
}

TfrmPhoto *TfrmMain::photoWindow() const
{
    return m_photo;
}

void TfrmMain::showPhoto(bool on, bool quiet)
{
    try {
        if (on) {
            if (!m_photo) {
                m_photo = new TfrmPhoto(this);
                connect(m_photo, &TfrmPhoto::closed, this, [this] {
                    if (m_closing)
                        return; // closed with this window: it opens again at the next start
                    if (QAction *photo = menuAction(QStringLiteral("N_showPhoto")))
                        photo->setChecked(false);
                    view.showPhoto = false;
                });
                const QPoint corner = geometry().topRight();
                m_photo->move(corner.x() - m_photo->width() - 20, corner.y() + 80);
            }
            m_photo->show();
            m_photo->raise();
            followPhoto();
        } else if (m_photo) {
            m_photo->close();
        }
        view.showPhoto = on;
        if (QAction *photo = menuAction(QStringLiteral("N_showPhoto")))
            photo->setChecked(on);
    } catch (const std::exception &e) {
        if (quiet)
            return;
        m_db.log().dated(QStringLiteral(", Ошибка № 2311") + ErrorText(e));
        TimedMessageDlg(QStringLiteral("Ошибка"), QStringLiteral("Ошибка ") + ErrorText(e), mtInformation, mbOK, false,
                        0);
    }
}

void TfrmMain::followPhoto()
{
    if (!m_photo)
        return;
    QByteArray bytes;
    const QModelIndex current = grMain->currentIndex();
    if (current.isValid() && qrMain->isOpen()) {
        const QVariant owner = qrMain->value(grMain->toData(current).row(), QStringLiteral("owner_ext"));
        bool ok = false;
        const qint64 id = owner.toLongLong(&ok);
        if (ok && !owner.isNull())
            bytes = ReadPhoto(m_db, id);
    }
    m_photo->setImage(bytes);
}

void TfrmMain::clockTick(const QTime &now)
{
    clock->setText(now.toString(QStringLiteral("hh:mm:ss")));
    clock->setToolTip(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    if (!settings.arcDaily || m_archiveOpen)
        return;
    bool due = false;
    try {
        due = ArchiveTimeDue(settings.timeArcDaily, now);
        m_arcTimeReported = false;
    } catch (const std::exception &e) {
        if (m_arcTimeReported && m_badArcTime == settings.timeArcDaily)
            return;
        m_arcTimeReported = true;
        m_badArcTime = settings.timeArcDaily;
        const QString text = QStringLiteral("Ошибка установленного времени архивации ") + ErrorText(e);
        m_db.log().line(text);
        ShowPlainMessage(this, text);
        return;
    }
    if (!due)
        return;
    m_archiveOpen = true;
    if (openArchiveWindow)
        guarded(openArchiveWindow);
    else
        m_db.log().dated(
            QStringLiteral(", Время ежедневной архивации: окно архивации появится в следующей версии программы"));
    m_archiveOpen = false;
}

void TfrmMain::collapseChildForm(bool hide)
{
    static const char *const names[] = {"frmSearchDeps",     "frmSearchPeople",   "frmSearchDiv", "frmEditMain",
                                        "frmSearchCallNumb", "frmSearchIntNumb",  "frmSearchDur", "frmPhoto",
                                        "frmSelectedSotr",   "frmSearchLineNumb", "frmSelectPlan"};
    try {
        if (hide) {
            m_collapsed.clear();
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window == this || !window->isVisible())
                    continue;
                for (const char *name : names)
                    if (window->objectName() == QLatin1String(name)) {
                        m_collapsed << window;
                        window->hide();
                        break;
                    }
            }
        } else {
            const QList<QPointer<QWidget>> windows = m_collapsed;
            m_collapsed.clear();
            for (const QPointer<QWidget> &window : windows)
                if (window) {
                    window->show();
                    window->raise();
                }
        }
    } catch (const std::exception &e) {
        m_db.log().dated(QStringLiteral(", Ошибка свертывания видимых форм ") + ErrorText(e));
        TimedMessageDlg(QStringLiteral("Ошибка"), QStringLiteral("Ошибка свертывания видимых форм ") + ErrorText(e),
                        mtError, mbOK, false, 0);
    }
}

void TfrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const bool was = static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized;
    if (isMinimized() && !was)
        collapseChildForm(true);
    else if (!isMinimized() && was)
        collapseChildForm(false);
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
        qrMain->close();
        qrMain->open();
        grMain->setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
        setStatus(3, StopwatchText());
        setStatus(4, DbUserText(m_db.databaseName(), CurrentUserName));
        getAllRingCount(fromMenu);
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
    const CallTotals totals = ReadCallTotals(m_db);
    setWindowTitle(TotalsCaption(totals));
    setStatus(2, TotalsStatusText(totals, fromMenu, periodStart, periodEnd));
}

void TfrmMain::periodMenuClick(int tag)
{
    if (PeriodMenuBounds(tag, QDateTime::currentDateTime(), periodStart, periodEnd))
        btnRefreshClick(true);
}

void TfrmMain::showSearch(const QString &sql)
{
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

JobHooks TfrmMain::jobHooks(int noticeSeconds)
{
    auto *stack = qobject_cast<QStackedWidget *>(gauge->parentWidget());
    JobHooks hooks;
    hooks.status = [this](const QString &t) { setStatus(2, t); };
    hooks.elapsed = [this](const QString &t) { setStatus(3, t); };
    hooks.progress = [this, stack](qint64 done, qint64 total) {
        if (stack)
            stack->setCurrentWidget(gauge);
        gauge->setMaximum(int(qMax<qint64>(total, 1)));
        gauge->setValue(int(qMin(done, total)));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    hooks.notice = [noticeSeconds](const QString &caption, const QString &text, NoticeKind kind) {
        TimedMessageDlg(caption, text,
                        kind == NoticeKind::Error     ? mtError
                        : kind == NoticeKind::Warning ? mtWarning
                                                      : mtInformation,
                        mbOK, false, noticeSeconds);
    };
    return hooks;
}

void TfrmMain::importNewCalls()
{
    const QString keyField = QStringLiteral("id_phone");
    const int row = grMain->currentIndex().row();
    const QVariant key = row >= 0 && qrMain->isOpen() ? qrMain->value(row, keyField) : QVariant();
    auto *stack = qobject_cast<QStackedWidget *>(gauge->parentWidget());
    JobHooks hooks = jobHooks(10);
    RunImport(m_db, ImportOptions::fromSettings(settings), hooks);
    if (stack)
        stack->setCurrentWidget(clock);
    if (qrMain->isOpen()) {
        qrMain->open();
        if (key.isValid()) {
            const int found = qrMain->findRow(keyField, key, row);
            if (found >= 0)
                grMain->setCurrentIndex(grMain->model()->index(found, qMax(0, grMain->currentIndex().column())));
        }
    }
}

void TfrmMain::importTick()
{
    if (m_busy)
        return;
    m_busy = true;
    try {
        importNewCalls();
    } catch (...) {
        if (auto *stack = qobject_cast<QStackedWidget *>(gauge->parentWidget()))
            stack->setCurrentWidget(clock);
        m_busy = false;
        throw;
    }
    m_busy = false;
}

void TfrmMain::newCallsCheck(bool fromButton)
{
    if (m_busy)
        return;
    m_busy = true;
    try {
        const qint64 before = CallCount(m_db);
        importNewCalls();
        const qint64 after = CallCount(m_db);
        QApplication::beep();
        if (fromButton) {
            if (after > before)
                TimedMessageDlg(QStringLiteral("Новые звонки..."),
                                QStringLiteral("Новых звонков: ") + QString::number(after - before), mtInformation,
                                mbOK, false, 30);
            else
                TimedMessageDlg(QStringLiteral("Новые звонки..."),
                                QStringLiteral("Новых звонков (0). всего звонков в базе данных: ") +
                                    QString::number(after),
                                mtInformation, mbOK, false, 30);
        }
    } catch (...) {
        if (auto *stack = qobject_cast<QStackedWidget *>(gauge->parentWidget()))
            stack->setCurrentWidget(clock);
        m_busy = false;
        throw;
    }
    m_busy = false;
    TrimWorkingSet();
}

void TfrmMain::btnObrabotClick()
{
    RequireAdmin();
    if (m_busy)
        return;
    RatingOptions options;
    QString key = orgKey().isEmpty() ? QString::fromLatin1(AllOrgKey) : orgKey();
    QString text = QString::fromUtf8(AllOrgName);
    QDate from = FirstOfMonth(QDate::currentDate());
    QDate to = QDate::currentDate();
    const bool chosen = askRatingPeriod ? askRatingPeriod(from, to, key, text)
                                        : AskRatingPeriod(this, cbbOrg, orgKeys, from, to, key, text);
    if (!chosen)
        return;
    options.from = from;
    options.to = to;
    options.orgKey = key;
    options.orgText = text;
    m_busy = true;
    auto *stack = qobject_cast<QStackedWidget *>(gauge->parentWidget());
    JobHooks hooks = jobHooks(10); // "Поиск данных" and "Тарификация ... выполнена" close after 10 s
    hooks.requireAdmin = [] { return CurrentUserIsAdmin; };
    hooks.reopenList = [this] {
        if (qrMain->isOpen())
            ReopenKeepingRow(*qrMain, grMain, QStringLiteral("id_phone"), m_db.log());
    };
    try {
        RunRating(m_db, options, hooks);
    } catch (...) {
        if (stack)
            stack->setCurrentWidget(clock);
        m_busy = false;
        throw;
    }
    if (stack)
        stack->setCurrentWidget(clock);
    m_busy = false;
    if (qrMain->isOpen())
        ReopenKeepingRow(*qrMain, grMain, QStringLiteral("id_phone"), m_db.log());
}

void TfrmMain::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        MyExcept(e);
    }
}

void TfrmMain::MyExcept(const std::exception &e, QObject *sender)
{
    ExceptSender who;
    if (sender) {
        who.name = sender->objectName();
        who.className = QString::fromLatin1(sender->metaObject()->className());
    }
    const ExceptReport report = MakeExceptReport(e, who);
    try {
        if (report.dated)
            m_db.log().dated(report.logText);
        else
            m_db.log().line(report.logText);
    } catch (...) {
        // The box still tells the user.
    }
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
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        MyExcept(e, receiver);
    } catch (...) {
        const ExceptReport report = MakeExceptReport(ExceptKind::Other, QStringLiteral("Неизвестная ошибка"));
        try {
            m_db.log().dated(report.logText);
        } catch (...) {
        }
        TimedMessageDlg(report.caption, report.text, mtError, mbOK, true, report.seconds);
    }
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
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
            [this](const QString &sql) { showSearch(sql); }, this);
        // Search errors carry their own numbers; they reach the program's handler
        // only after the search window added them.
        window->errorHandler = [this](const std::exception &e) { MyExcept(e); };
        window->show();
    }
    window->raise();
    window->activateWindow();
    return window;
}
