// The main window's tool bar and menus, the view settings of admin.ini, the window
// layout, the photo window and the tool windows that follow a minimised window.
#include "administration/admin/core/login.h"
#include "administration/admin/window/loginwindow.h"
#include "administration/alerts/window/alertlistwindow.h"
#include "administration/alerts/window/alertruleswindow.h"
#include "administration/archive/window/arcclientwindow.h"
#include "administration/archive/window/archivewindow.h"
#include "administration/browsing/core/mainexcept.h"
#include "administration/browsing/window/balloonhint.h"
#include "administration/browsing/window/buttonsdialog.h"
#include "administration/browsing/window/calendar.h"
#include "administration/browsing/window/callcardwindow.h"
#include "administration/browsing/window/mainwindow.h"
#include "administration/browsing/window/perioddialog.h"
#include "administration/browsing/window/photowindow.h"
#include "administration/browsing/window/searchwindows.h"
#include "administration/browsing/window/sprcodes.h"
#include "administration/directory/window/bookwindow.h"
#include "administration/directory/window/peoplewindow.h"
#include "administration/directory/window/scladwindow.h"
#include "administration/maintenance/window/repairwindow.h"
#include "administration/rating/core/callimport.h"
#include "administration/rating/core/ratingrun.h"
#include "administration/reports/core/reportvariables.h"
#include "administration/reports/window/reportrunner.h"
#include "administration/reports/window/viewer.h"
#include "administration/settings/window/tfrmsettings.h"
#include "administration/tariffs/window/booktabs.h"
#include "administration/tariffs/window/tariffstab.h"
#include "administration/tariffs/window/tariffwindow.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/helptopics.h"
#include "shared/core/inifile.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/core/textutils.h"
#include "shared/window/aboutbox.h"
#include "shared/window/connection.h"
#include "shared/window/datagrid.h"
#include "shared/window/gridcolors.h"
#include "shared/window/gridexport.h"
#include "shared/window/helpwindow.h"
#include "shared/window/setcolumns.h"
#include "shared/window/tfrmdialog.h"
#include "shared/window/timedmessage.h"
#include "shared/window/windowlayout.h"

#include <QActionGroup>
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

namespace browsing {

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

QString tooltipOf(const QString &hint)
{
    return hint.section(QLatin1Char('|'), 0, 0);
}

QString statusOf(const QString &hint)
{
    return hint.contains(QLatin1Char('|')) ? hint.section(QLatin1Char('|'), 1) : hint;
}

// The alerts: their list and the rules in the service menu, the count of the open ones in
// the status bar.
void addAlerts(QMainWindow *window, Database &db, QMenu *service)
{
    auto *count = new alerts::AlertStatusButton(db, window->statusBar());
    window->statusBar()->addPermanentWidget(count);
    QAction *list = service->addAction(QStringLiteral("Оповещения"));
    list->setObjectName(QStringLiteral("N_alerts"));
    QObject::connect(list, &QAction::triggered, count, [count] { count->click(); });
    QAction *rules = service->addAction(QStringLiteral("Правила оповещений и бюджеты"));
    rules->setObjectName(QStringLiteral("N_alertRules"));
    QObject::connect(rules, &QAction::triggered, window, [window, &db, count] {
        if (!admin::AdminAllowed())
            return;
        alerts::TfrmAlertRules rulesWindow(db, window);
        rulesWindow.exec();
        count->refresh();
    });
}

} // namespace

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
            if (admin::ShowLogin(m_db, this)) {
                btnRefreshClick();
            } else {
                TimedMessageDlg(QStringLiteral("Авторизация"), QStringLiteral("\r\n Перерегистрация не выполнена "),
                                mtWarning, mbOK, false, 10);
                admin::CurrentUserIsAdmin = false;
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
            setStatus(4, DbUserText(m_db.databaseName(), admin::CurrentUserName));
        };
        hooks.login = [this] { return admin::ShowLogin(m_db, this); };
        hooks.clearUser = [] {
            admin::CurrentUserName.clear();
            admin::CurrentUserIsAdmin = false;
        };
        hooks.terminate = [this] {
            confirmClose = false;
            close();
        };
        hooks.reloadCallList = [this] {
            btnRefreshClick();
            periodStart = periodEnd = QDateTime::currentDateTime();
            qrMain->setSql(CallListQuery(periodStart.date(), periodEnd.date(), orgKey()));
            m_searchTitle.reset();
            qrMain->open();
        };
        ReconnectTalvora(m_db, hooks);
    });
    addAction(file, QStringLiteral("N_terminate"), QStringLiteral("Закрыть программу"), {}, [this] { close(); });

    QMenu *service = bar->addMenu(QStringLiteral("Сервис"));
    addAction(service, QStringLiteral("N_settings"), QStringLiteral("Настройки"),
              QKeySequence(QStringLiteral("Ctrl+N")), [this] { openSettings(); });
    addAction(service, QStringLiteral("N_editMain"), QStringLiteral("Редактирование"),
              QKeySequence(QStringLiteral("Ctrl+E")), [this] { openCallCard(); });
    addAction(
        service, QStringLiteral("N_arxiv"), QStringLiteral("Архивация"), QKeySequence(QStringLiteral("Ctrl+A")),
        [this] {
            admin::RequireAdmin();
            archive::TfrmArxiv window(m_db, this);
            window.exec();
        },
        false, QStringLiteral("Архивация базы данных звонков"));
    addAction(
        service, QStringLiteral("N_arcFromNet"), QStringLiteral("Управление базой данных"), {},
        [this] {
            admin::RequireAdmin();
            archive::TForm_ArcClient window(this);
            window.exec();
        },
        false, QStringLiteral("Управление серверов MySql"));
    QAction *photo = addAction(service, QStringLiteral("N_showPhoto"), QStringLiteral("Показывать фотографию"), {}, {});
    photo->setCheckable(true);
    photo->setChecked(view.showPhoto);
    connect(photo, &QAction::triggered, this, [this](bool checked) { showPhoto(checked); });
    addAction(
        service, QStringLiteral("N_serviceF"), QStringLiteral("Сервисные функции"), {}, [this] { openServiceWindow(); },
        false, QStringLiteral("Обслуживание и ремонт базы данных звонков"));
    addAlerts(this, m_db, service);

    QMenu *viewMenu = bar->addMenu(QStringLiteral("Вид"));
    const char *layouts[][2] = {{"N_showCaptions", "Без надписей"},
                                {"N_showTBlist", "Горизонтально с надписями"},
                                {"N_showTBvert", "Вертикально с надписями"}};
    // One layout at a time: radio items.
    auto *layoutGroup = new QActionGroup(viewMenu);
    layoutGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (int i = 0; i < 3; ++i) {
        const int tag = i + 1;
        QAction *item =
            addAction(viewMenu, QString::fromLatin1(layouts[i][0]), QString::fromUtf8(layouts[i][1]), {}, [this, tag] {
                view.setLayout(tag);
                reorderToolBar(tag);
            });
        item->setCheckable(true);
        item->setData(tag);
        layoutGroup->addAction(item);
    }
    syncLayoutChecks();
    addAction(viewMenu, QStringLiteral("N_visButtons"), QStringLiteral("Настройка главной панели кнопок"), {},
              [this] { editVisibleButtons(); });

    QMenu *books = bar->addMenu(QStringLiteral("Справочники"));
    // The directory's books: administrators only; the organisations refill the selector afterwards.
    const auto book = [this](directory::Book which) {
        return [this, which] {
            admin::RequireAdmin();
            directory::TfrmBook window(m_db, which, this);
            window.openList();
            window.exec();
            if (which == directory::Book::Organisations)
                fillListOrg();
        };
    };
    addAction(books, QStringLiteral("N_org"), QStringLiteral("Организации"), {}, book(directory::Book::Organisations));
    addAction(books, QStringLiteral("N_departm"), QStringLiteral("Департаменты"),
              QKeySequence(QStringLiteral("Ctrl+D")), book(directory::Book::Departments));
    addAction(books, QStringLiteral("N_division"), QStringLiteral("Отделы"), QKeySequence(QStringLiteral("Ctrl+O")),
              book(directory::Book::Divisions));
    addAction(books, QStringLiteral("N_doljn"), QStringLiteral("Должности"), {}, book(directory::Book::Positions));
    addAction(books, QStringLiteral("N_sotr"), QStringLiteral("Сотрудники/абоненты АТС"),
              QKeySequence(QStringLiteral("Ctrl+W")), [this] {
                  admin::RequireAdmin();
                  directory::TfrmPeople window(m_db, this);
                  window.openList();
                  window.exec();
              });
    addAction(books, QStringLiteral("N_rooms"), QStringLiteral("Комната/место"), {}, [this] {
        admin::RequireAdmin();
        directory::SelectRoom(m_db, this);
    });
    addAction(
        books, QStringLiteral("N_eq"), QStringLiteral("Склад"), {},
        [this] {
            admin::RequireAdmin();
            directory::TfrmSclad window(m_db, false, this);
            window.openList();
            window.exec();
        },
        false, QStringLiteral("Учёт материалов"));

    buildPrintMenu(bar->addMenu(QStringLiteral("Печать")));

    QMenu *exportMenu = bar->addMenu(QStringLiteral("Экспорт"));
    const auto exporter = [this](CallListExport kind) { return [this, kind] { ExportCallList(this, *grMain, kind); }; };
    addAction(exportMenu, QStringLiteral("N_excelExp"), QStringLiteral("Excel"), {}, exporter(CallListExport::Excel));
    addAction(exportMenu, QStringLiteral("N_html_exp"), QStringLiteral("Html"), {}, exporter(CallListExport::Html));
    addAction(exportMenu, QStringLiteral("N_rtf_exp"), QStringLiteral("Word"), {}, exporter(CallListExport::Word));

    QMenu *import = bar->addMenu(QStringLiteral("Импорт"));
    addAction(import, QStringLiteral("frp1"), QStringLiteral("Из файла *.frp"), {}, [this] {
        reports::TfrmViewer viewer([this](const QString &path) { reports::ShowSavedReport(path, this); }, this);
        viewer.exec();
    });

    QMenu *help = bar->addMenu(QStringLiteral("Help"));
    addAction(help, QStringLiteral("N_help"), QStringLiteral("Help"), QKeySequence(Qt::Key_F1),
              [] { OpenHelp(helptopics::TopicMain); });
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
        admin::RequireAdmin();
        if (TimedMessageDlg(QStringLiteral("Очистка таблицы"), QStringLiteral("Очистить таблицу звонков?"),
                            mtConfirmation, mbYes | mbNo, false, 10, ButtonFaceColor(), false) == mrYes) {
            EmptyCallTable(m_db, admin::CurrentRight());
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
    connect(editAction, &QAction::triggered, this, [this] { guarded([this] { openCallCard(); }); });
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
    connect(grMain, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { openCallCard(); }); });
}

void TfrmMain::openCallCard()
{
    if (!qrMain->isOpen() || qrMain->isEmpty())
        return;
    admin::RequireAdmin();
    if (m_callCard)
        return;
    auto *card = new TfrmEditMain(m_db, grMain, qrMain, this);
    card->errorHandler = [this](const std::exception &e) { MyExcept(e); };
    m_callCard = card;
    followers.callCard = [this] {
        if (m_callCard)
            m_callCard->copyCurrentRow();
    };
    connect(card, &QObject::destroyed, this, [this] { followers.callCard = {}; });
    card->show();
}

TfrmEditMain *TfrmMain::callCard() const
{
    return m_callCard;
}

void TfrmMain::openServiceWindow()
{
    admin::RequireAdmin();
    maintenance::TfrmRepair repair(
        m_db, [this] { btnRefreshClick(); }, this);
    repair.errorHandler = [this](const std::exception &e) { MyExcept(e); };
    repair.exec();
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
        m_db.log().tryLine(QStringLiteral("Ошибка № 8900-002 ") + ErrorText(e));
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
                // In the lower right corner of the list, clear of its titles and the toolbar.
                const QRect list(grMain->viewport()->mapTo(this, QPoint(0, 0)), grMain->viewport()->size());
                const QPoint corner = mapToGlobal(list.bottomRight());
                m_photo->move(corner.x() - m_photo->width() - 8, corner.y() - m_photo->height() - 8);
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

void TfrmMain::countUnboundCalls()
{
    const QString text = UnboundCallsText(UnboundCallCount(m_db, periodStart.date(), periodEnd.date()));
    m_unbound->setText(text);
    m_unbound->setVisible(!text.isEmpty());
}

void TfrmMain::showUnboundCalls()
{
    showSearch(UnboundCallListQuery(periodStart.date(), periodEnd.date()));
    setStatus(2, QStringLiteral("Звонки без сотрудника с ") + periodStart.toString(QStringLiteral("dd.MM.yyyy")) +
                     QStringLiteral(" по ") + periodEnd.toString(QStringLiteral("dd.MM.yyyy")) +
                     QStringLiteral(" (F5 — весь список)"));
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

void TfrmMain::openSettings()
{
    admin::RequireAdmin();
    settings::TfrmSettings window(m_db, settings, settingsTabs, this);
    connect(&window, &settings::TfrmSettings::coloursChanged, grMain->viewport(), qOverload<>(&QWidget::update));
    connect(&window, &settings::TfrmSettings::refreshTimerChanged, this, &TfrmMain::applyRefreshTimer);
    window.exec();
    grMain->viewport()->update();
}

SettingsTab *TfrmMain::tariffTab(int index, QWidget *parent)
{
    SettingsTab *tab = tariffs::MakeTariffTab(index, m_db, parent);
    if (auto *black = qobject_cast<tariffs::BlackListTab *>(tab)) {
        black->setBlackListChanged([this] {
            blackList.reload(m_db);
            grMain->viewport()->update();
        });
    } else if (auto *codes = qobject_cast<tariffs::TariffsTab *>(tab)) {
        codes->printReport = [this](const QString &templateName, const QString &sql) {
            reports::ReportVariables variables;
            reports::initializeRepConsts(m_db, variables);
            printReport(templateName, sql, variables);
        };
    }
    return tab;
}

void TfrmMain::applyRefreshTimer(bool enabled, int minutes)
{
    const int interval = qMax(1, minutes) * 60000;
    if (m_refrRings->interval() != interval)
        m_refrRings->setInterval(interval); // a running timer starts counting again
    if (!enabled)
        m_refrRings->stop();
    else if (!m_refrRings->isActive())
        m_refrRings->start();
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

} // namespace browsing
