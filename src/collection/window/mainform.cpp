#include "collection/window/mainform.h"

#include "collection/core/collectorengine.h"
#include "collection/window/collectortabs.h"
#include "collection/window/tfrmeditshablon.h"
#include "collection/window/tfrmlineconv.h"
#include "platform/core/autostart.h"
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
#include "shared/window/gridexport.h"
#include "shared/window/helpwindow.h"
#include "shared/window/setcolumns.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace collection {

namespace {

const QString kTitle = QStringLiteral("Phone Brenvik");

// The tray pictures: 0 idle, 1 a line came in.
QIcon trayPicture(int index)
{
    // The picture is painted at run time, so no image file is needed. Index 1 gives the green one
    // and any other index the blue one.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(index == 1 ? QColor(0, 160, 0) : QColor(40, 80, 160));
    p.setPen(QPen(Qt::white, 2));
    p.drawRoundedRect(2, 2, 28, 28, 6, 6);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(18);
    p.setFont(f);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("B"));
    return QIcon(pixmap);
}

} // namespace

// --- window ----------------------------------------------------------------------------

TMainForm::TMainForm(CollectorEngine &engine, QWidget *parent) : QMainWindow(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kTitle);
    setMinimumSize(470, 200);
    setMaximumSize(770, 412);
    resize(620, 380);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *top = new QHBoxLayout;
    pnlTopInfo = new QLabel(central);
    pnlTopInfo->setObjectName(QStringLiteral("pnlTopInfo"));
    QFont bold = pnlTopInfo->font();
    bold.setBold(true);
    pnlTopInfo->setFont(bold);
    lblProcessed = new QLabel(m_engine.countersText(), central);
    lblProcessed->setObjectName(QStringLiteral("lblProcessed"));
    lblProcessed->installEventFilter(this);
    top->addWidget(pnlTopInfo, 1);
    top->addWidget(lblProcessed);
    layout->addLayout(top);

    pc = new QTabWidget(central);
    pc->setObjectName(QStringLiteral("pc"));
    layout->addWidget(pc, 3);
    RxMemo = new QPlainTextEdit(central);
    RxMemo->setObjectName(QStringLiteral("RxMemo"));
    RxMemo->setReadOnly(true);
    RxMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    RxMemo->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *clear = new QAction(QStringLiteral("Очистить"), RxMemo);
    connect(clear, &QAction::triggered, RxMemo, &QPlainTextEdit::clear);
    RxMemo->addAction(clear);
    // RxMemoClick: the caret's place, only when the user clicks (new lines leave the link state alone).
    RxMemo->viewport()->installEventFilter(this);
    layout->addWidget(RxMemo, 2);
    setCentralWidget(central);

    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("sb%1").arg(i));
        statusBar()->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
    statusBar()->setObjectName(QStringLiteral("sb"));

    buildTabs();
    buildMenus();
    buildTray();
    wireEngine();
    wireSettingControls();

    Timer_clearScreen.setInterval(10000);
    connect(&Timer_clearScreen, &QTimer::timeout, this, &TMainForm::Timer_clearScreenTimer);
    TimerRing.setInterval(3000);
    TimerRing.setSingleShot(true);
    connect(&TimerRing, &QTimer::timeout, this, [this] { setTrayIcon(0); });

    chooseLoadFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), GetAppDir(), QStringLiteral("Все файлы (*)"), nullptr,
                                            QFileDialog::ReadOnly);
    };
    saveGroup = [](IniFile &ini, const CollectorSettings &s, CollectorSettings::Group group) {
        return s.writeGroup(ini, group) ? QString() : ini.lastError();
    };
    showNotice = [this](const QString &caption, const QString &text) {
        auto *box = new QMessageBox(QMessageBox::Information, caption, text, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    };
}

// Covers a window destroyed without the exit command. After a normal exit finish() returns at
// once. The engine must still exist here.
TMainForm::~TMainForm()
{
    finish();
}

void TMainForm::buildTabs()
{
    m_link = new LinkTab(pc);
    connect(m_link->btnCconnect, &QPushButton::clicked, this, &TMainForm::btnCconnectClick);
    connect(m_link->btnCdisconnect, &QPushButton::clicked, this, &TMainForm::btnCdisconnectClick);
    connect(m_link->btnCstore, &QPushButton::clicked, this, &TMainForm::btnCstoreClick);
    pc->addTab(m_link, QStringLiteral("Ком порт"));

    // "Линии"
    m_lines = new LineConvPanel(m_engine.database(), m_engine.logs().smdr, LineConvVariant::Brenvik, pc);
    // With this policy the grid emits customContextMenuRequested, which the popup handler below
    // relies on.
    m_lines->grConvertLine->setContextMenuPolicy(Qt::CustomContextMenu);
    pc->addTab(m_lines, QStringLiteral("Линии"));

    // "Шаблон АТС"
    m_templates = new TemplateTab(m_engine, pc);
    m_templates->grTemplate->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_templates, &TemplateTab::memo, this, &TMainForm::addMemo);
    pc->addTab(m_templates, QStringLiteral("Шаблон АТС"));

    // Grid popup: "Настройка таблицы" (the line grid only) and "Экспорт в Excel".
    for (DataGrid *grid : {m_lines->grConvertLine, m_templates->grTemplate}) {
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &at) {
            QMenu menu(this);
            QAction *columns = menu.addAction(QStringLiteral("Настройка таблицы"));
            // Both grids share this handler, so the entry stays in the menu for the template grid
            // too, but greyed out.
            columns->setEnabled(grid == m_lines->grConvertLine);
            QAction *excel = menu.addAction(QStringLiteral("Экспорт в Excel"));
            // The position arrives in viewport coordinates, so it is mapped from the viewport and
            // not from the grid with its headers. Closing the menu without a choice gives null,
            // which matches neither branch.
            QAction *chosen = menu.exec(grid->viewport()->mapToGlobal(at));
            // Column setup and export may throw, and an exception must not leave a Qt slot. The
            // handler picks the error number by the action chosen.
            try {
                if (chosen == columns) {
                    EditGridColumnsBrenvik(grid);
                    // Column changes are written at once and don't wait for the program's end.
                    saveLayout();
                } else if (chosen == excel) {
                    if (!grid->isEnabled() || !grid->isVisible()) {
                        ShowPlainMessage(this, QStringLiteral("Выделите таблицу что бы сделать экспорт данных"));
                        return;
                    }
                    QFileDialog sd(this, QString(),
                                   QStringLiteral("Экспорт_") +
                                       QDate::currentDate().toString(QStringLiteral("ddMMyyyy")),
                                   kExcelFilter);
                    sd.setAcceptMode(QFileDialog::AcceptSave);
                    sd.setDefaultSuffix(kExcelSuffix);
                    if (sd.exec() == QDialog::Accepted && !sd.selectedFiles().isEmpty())
                        ExportXlsx(GridExportTable(*grid), XlsxFileName(sd.selectedFiles().constFirst()));
                }
            } catch (const std::exception &e) {
                // The same text goes to the log and to the message, so an error reported by a user
                // can be found in smdr.log by its number.
                const QString number = chosen == columns ? QStringLiteral("Ошибка № 139 сохранения настроек ")
                                                         : QStringLiteral("Ошибка № 000-111 ");
                m_engine.logs().smdr.tryDated(QStringLiteral(", ") + number + ErrorText(e));
                ShowPlainMessage(this, number + ErrorText(e));
            }
        });
    }

    m_general = new GeneralTab(pc);
    pc->addTab(m_general, QStringLiteral("Общие"));
    m_round = new RoundTab(pc);
    pc->addTab(m_round, QStringLiteral("Округление"));
}

void TMainForm::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("Файл"));
    N_collapse = file->addAction(QStringLiteral("Свернуть к \"часам\""), this, &TMainForm::N_collapseTrayClick);
    smdr1 = file->addAction(QStringLiteral("Загрузить текстовый  smdr файл"), this, &TMainForm::smdr1Click);
    N_checkConnect =
        file->addAction(QStringLiteral("Проверить подключение к базе данных"), this, &TMainForm::N_checkConnectClick);
    N_startup = file->addAction(QStringLiteral("Добавить в автозапуск"), this, &TMainForm::N_startupClick);
    N_startCollapse = file->addAction(QStringLiteral("Скрывать при запуске"));
    N_startCollapse->setCheckable(true);
    N_storeSettings = file->addAction(QStringLiteral("Сохранить"), this, &TMainForm::N_storeSettingsClick);
    N_storeSettings->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    file->addSeparator();
    N_exit = file->addAction(QStringLiteral("Выход"), this, &TMainForm::N_terminateClick);
    // The file source only works with the serial link chosen.
    connect(file, &QMenu::aboutToShow, this, [this] { smdr1->setEnabled(m_link->serialChosen()); });

    QMenu *about = menuBar()->addMenu(QStringLiteral("О программе"));
    N_help = about->addAction(QStringLiteral("Help"), this, [] { OpenHelp(helptopics::TopicCollector); });
    N_help->setShortcut(QKeySequence(Qt::Key_F1));
    N_about = about->addAction(QStringLiteral("О программе"), this, [this] {
        TfrmAbout box(AboutVariant::Brenvik, this);
        box.exec();
    });
    N_plus = menuBar()->addAction(QStringLiteral("+"), this, &TMainForm::N_plusClick);
    N_minus = menuBar()->addAction(QStringLiteral("-"), this, &TMainForm::N_minusClick);

    Act_stopUpload = new QAction(this);
    Act_stopUpload->setShortcut(QKeySequence(Qt::Key_Escape));
    Act_stopUpload->setShortcutContext(Qt::ApplicationShortcut);
    connect(Act_stopUpload, &QAction::triggered, this, &TMainForm::Act_stopUploadExecute);
    addAction(Act_stopUpload);
}

void TMainForm::buildTray()
{
    // The menu is built even when the desktop has no tray, because setDefaultTrayItem changes its
    // actions in either case.
    m_trayMenu = new QMenu(this);
    N_showTray = m_trayMenu->addAction(QStringLiteral("Показать"), this, &TMainForm::N_showTrayClick);
    N_collapseTray = m_trayMenu->addAction(QStringLiteral("Скрыть"), this, &TMainForm::N_collapseTrayClick);
    N_terminate = m_trayMenu->addAction(QStringLiteral("Закрыть программу"), this, &TMainForm::N_terminateClick);
    setDefaultTrayItem(N_showTray);
    setWindowIcon(trayPicture(0));
    // Without a tray no icon object is made, and the other methods test m_tray before they use it.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return; // said once in smdr.log at the start
    m_tray = new QSystemTrayIcon(trayPicture(0), this);
    m_tray->setToolTip(kTitle);
    m_tray->setContextMenu(m_trayMenu);
    // A click runs whichever item is the default at that moment, so the icon alternates between
    // showing and hiding as setDefaultTrayItem changes it.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            m_defaultItem->trigger();
    });
    m_tray->show();
}

void TMainForm::wireEngine()
{
    CollectorEngine *e = &m_engine;
    connect(e, &CollectorEngine::memo, this, &TMainForm::addMemo);
    connect(e, &CollectorEngine::lineShown, this, &TMainForm::addMemo);
    connect(e, &CollectorEngine::countersChanged, lblProcessed, &QLabel::setText);
    connect(e, &CollectorEngine::templateLoaded, pnlTopInfo, &QLabel::setText);
    connect(e, &CollectorEngine::linkState, this, [this](const QString &t) { setStatus(2, t); });
    connect(e, &CollectorEngine::captionChanged, this, &QWidget::setWindowTitle);
    connect(e, &CollectorEngine::balloon, this, &TMainForm::balloon);
    connect(e, &CollectorEngine::lineSignal, this, [this] {
        setTrayIcon(1);
        TimerRing.start();
    });
    connect(e, &CollectorEngine::templateNotFound, this, [this](const QString &t) { showNotice(kTitle, t); });
    connect(e, &CollectorEngine::notice, this, [this](const QString &caption, const QString &t) {
        if (caption == QStringLiteral("Проверка шаблона")) {
            raise();
            TimedMessageDlg(caption, t, mtError, mbOK, false, 30);
        } else {
            showNotice(caption, t);
        }
    });
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // A double click on the counters sets them to zero (the text follows with the next line).
    if (watched == lblProcessed && event->type() == QEvent::MouseButtonDblClick)
        m_engine.resetCounters();
    // Mouse events in a scrolling editor go to its viewport, so the filter watches that and not
    // RxMemo itself.
    if (watched == RxMemo->viewport() && event->type() == QEvent::MouseButtonRelease)
        RxMemoClick();
    // The event is passed on after the extra work, so selecting text and placing the caret go on
    // as usual.
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::RxMemoClick()
{
    const QTextCursor c = RxMemo->textCursor();
    setStatus(2, QStringLiteral("Строка = %1 : Позиция = %2").arg(c.blockNumber() + 1).arg(c.positionInBlock() + 1));
}

void TMainForm::addMemo(const QString &text)
{
    RxMemo->appendPlainText(text);
}

// panel must be 0, 1 or 2, as it indexes the array without a check.
void TMainForm::setStatus(int panel, const QString &text)
{
    m_panels[panel]->setText(text);
}

QString TMainForm::statusText(int panel) const
{
    return m_panels[panel]->text();
}

// Makes item the action of a click on the icon and shows it in bold. Callers pass the opposite of
// the window's present state: "hide" while it is visible, "show" while it is hidden.
void TMainForm::setDefaultTrayItem(QAction *item)
{
    for (QAction *a : {N_showTray, N_collapseTray}) {
        QFont f = a->font();
        f.setBold(a == item);
        a->setFont(f);
    }
    m_defaultItem = item;
}

// Brings the window forward even if it was hidden in the tray, so that a port that didn't open is
// noticed.
void TMainForm::showPortFailure()
{
    showNormal();
    raise();
    activateWindow();
    setDefaultTrayItem(N_collapseTray);
}

void TMainForm::checkSerialOpened()
{
    if (m_engine.settings().serialMode() && !m_engine.serial().isOpen())
        showPortFailure();
}

void TMainForm::setTrayIcon(int index)
{
    // The index is kept even when there is no tray icon to change.
    m_trayIcon = index;
    if (m_tray)
        m_tray->setIcon(trayPicture(index));
}

void TMainForm::balloon(const QString &title, const QString &text, bool error)
{
    // Without a tray, or where it can't show messages, the text goes to the memo instead; the
    // title is then dropped.
    if (m_tray && QSystemTrayIcon::supportsMessages())
        m_tray->showMessage(title, text, error ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information, 10000);
    else
        addMemo(text);
}

void TMainForm::setOpacity(int alpha)
{
    // The lower limit of 100 keeps the window visible: 100 / 255 is about 0.39 opacity, and 255 is
    // fully opaque.
    m_alpha = std::clamp(alpha, 100, 255);
    setWindowOpacity(m_alpha / 255.0);
}

// --- link ------------------------------------------------------------------------------

void TMainForm::btnCconnectClick()
{
    // Connects with what the tabs show now, even if it was never saved. The engine takes the
    // values over, but this method doesn't write admin.ini.
    CollectorSettings s = settingsFromControls();
    m_engine.setSettings(s);
    // Stop comes before start, so pressing the button during a connection replaces that
    // connection.
    m_engine.stopLink();
    m_engine.startLink();
    checkSerialOpened();
}

void TMainForm::btnCdisconnectClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_engine.stopLink();
    } catch (const std::exception &e) {
        // Override cursors are stacked, so each path must restore exactly once. Here it happens
        // before the message, which would otherwise appear under a wait cursor.
        QApplication::restoreOverrideCursor();
        ShowPlainMessage(this, QStringLiteral("Ошибка № 47 ") + ErrorText(e));
        return;
    }
    QApplication::restoreOverrideCursor();
}

void TMainForm::smdr1Click()
{
    // The link type is tested again because the menu entry is updated just when the menu opens. A
    // second load during a running one is refused here as well.
    if (!m_link->serialChosen() || m_engine.isLoading())
        return;
    if (TimedMessageDlg(QStringLiteral("Загрузка данных"),
                        QStringLiteral("Загружены будут только те данные, которых нет в базе данных\r\nЗагрузить?"),
                        mtConfirmation, mbYes | mbNo, false, 0) != mrYes)
        return;
    const QString path = chooseLoadFile();
    if (path.isEmpty())
        return;
    const CollectorEngine::LoadResult r = m_engine.loadTextFile(path);
    if (!r.opened)
        ShowPlainMessage(this, QStringLiteral("Не удалось открыть файл \"") + path + QStringLiteral("\": ") + r.error);
}

void TMainForm::Act_stopUploadExecute()
{
    // Escape is caught throughout the program, so this test keeps the question away unless a load
    // is running.
    if (!m_engine.isLoading())
        return;
    if (TimedMessageDlg(QStringLiteral("Остановка загрузки"), QStringLiteral("Остановить загрузку?"), mtConfirmation,
                        mbYes | mbNo, false, 10, ButtonFaceColor(), false) == mrYes)
        m_engine.stopLoad();
}

void TMainForm::N_checkConnectClick()
{
    // The dialog edits this copy through a pointer. The engine receives it only after a successful
    // check, so a failed or cancelled attempt leaves the settings in use unchanged.
    CollectorSettings s = m_engine.settings();
    ConnectHooks hooks;
    hooks.balloon = [this](const QString &text, bool error) { balloon(kTitle, text, error); };
    hooks.showDialog = [this, &s] {
        return ShowConnectionDialog(ConnectionVariant::Brenvik, &m_engine.database(), &s.connection, this);
    };
    if (CheckConnectionBrenvik(m_engine.database(), s.connection, hooks)) {
        m_engine.setSettings(s);
        reopenGrids();
    }
}

// --- start and end ---------------------------------------------------------------------

void TMainForm::reopenGrids()
{
    // Each list is refreshed in its own try, so a failure of the first doesn't keep the second
    // closed. Errors are just logged, because the timer may call this again and again.
    for (auto refresh : {std::function<void()>([this] { m_lines->refresh(); }),
                         std::function<void()>([this] { m_templates->refresh(); })}) {
        try {
            refresh();
        } catch (const std::exception &e) {
            m_engine.logs().smdr.tryDated(QStringLiteral(", Ошибка № 120 ") + ErrorText(e));
        }
    }
}

void TMainForm::start()
{
    const LogFile &log = m_engine.logs().smdr;
    m_engine.logs().cutLargeLogs();
    m_engine.logStart();
    if (!m_tray)
        log.tryDated(
            QStringLiteral(", Область уведомлений рабочего стола недоступна: окно программы не сворачивается в трей"));
    // The layout is restored before show(), so the window appears in its place at once.
    // readSettings() must also come first, as it sets the check mark tested below.
    restoreLayout();
    readSettings();
    // Without a tray icon a hidden window could not be brought back, so the setting then has no
    // effect.
    const bool collapsed = N_startCollapse->isChecked() && m_tray;
    setDefaultTrayItem(collapsed ? N_showTray : N_collapseTray);
    if (!collapsed)
        show();
    Timer_clearScreen.start();

    // When the database doesn't answer, the lists stay closed and the start goes on.
    // Timer_clearScreenTimer opens them after a connection exists.
    if (m_engine.activateDatabase()) {
        try {
            m_lines->refresh();
            m_templates->refresh();
            const int current = m_templates->query()->findRow(QStringLiteral("current"), 1);
            m_templates->selectRow(current);
        } catch (const std::exception &e) {
            log.tryDated(QStringLiteral(", Ошибка № 120 ") + ErrorText(e));
            ShowPlainMessage(this, QStringLiteral("Ошибка № 120 ") + ErrorText(e));
        }
        // Lines kept from earlier are processed before startLink() below, so they go ahead of
        // those the new link brings.
        if (!m_engine.spool().isEmpty())
            m_engine.replaySpool();
    }
    setTrayIcon(0);
    m_engine.startLink();
    checkSerialOpened();
    pc->setCurrentIndex(0);
}

void TMainForm::N_terminateClick()
{
    raise();
    if (TimedMessageDlg(kTitle, QStringLiteral("  Закрыть программу?  "), mtConfirmation, mbYes | mbNo, true, 0) !=
        mrYes)
        return;
    // Runs while the event loop and all windows still exist. The later call from the destructor
    // then finds the work done.
    finish();
    QCoreApplication::quit();
}

void TMainForm::finish()
{
    // The exit command and the destructor both come here; the second call must not save or shut
    // down again.
    if (m_finished)
        return;
    m_finished = true;
    // From here on a save doesn't restart the link, the timer's handler opens no lists and
    // closeEvent lets the window close.
    m_closing = true;
    const LogFile &log = m_engine.logs().smdr;
    Timer_clearScreen.stop();
    if (m_engine.serial().isOpen()) {
        setStatus(2, QStringLiteral("Закрытие КОМ порта....."));
        addMemo(QStringLiteral("Закрытие КОМ порта....."));
        // Has its own try, so a port that fails to close doesn't prevent the settings from being
        // saved below.
        try {
            m_engine.serial().close();
        } catch (const std::exception &e) {
            log.tryDated(QStringLiteral(", Ошибка закрытия порта при закрытии программы ") + ErrorText(e));
        }
    }
    try {
        // The link stops before the save, which skips its restart steps because m_closing is set.
        m_engine.stopLink();
        btnCstoreClick();
    } catch (const std::exception &e) {
        log.tryDated(QStringLiteral(", Ошибка сохранения настроек ком порта ") + ErrorText(e));
    }
    // Position and height are read from the window, so this is done before hide().
    saveLayout();
    try {
        // Lines still waiting are stored now when the database answers; else they wait for the next start.
        if (!m_engine.spool().isEmpty() && m_engine.database().isConnected())
            m_engine.replaySpool();
        // Comes after the replay, which still needs the engine and its database.
        m_engine.shutdown();
    } catch (const std::exception &e) {
        log.tryDated(QStringLiteral(", ") + ErrorText(e));
    }
    if (m_tray)
        m_tray->hide();
    hide();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Set by finish() alone, so before that a close request is refused and the user is pointed to
    // the menu.
    if (m_closing) {
        event->accept();
        return;
    }
    // The close box does not end the program.
    event->ignore();
    setStatus(2, QStringLiteral("Для закрытия используйте меню \"Файл\""));
    QApplication::beep();
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Minimizing turns into hiding in the tray. The zero timer delays it until the state change
    // has been fully handled. Without a tray the window stays minimized, and the call to
    // showMinimized() in N_collapseTrayClick can't lead back here.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_tray)
        QTimer::singleShot(0, this, &TMainForm::N_collapseTrayClick);
}

void TMainForm::N_showTrayClick()
{
    showNormal();
    raise();
    activateWindow();
    setDefaultTrayItem(N_collapseTray);
}

void TMainForm::N_collapseTrayClick()
{
    if (!m_tray) {
        showMinimized();
        return;
    }
    hide();
    setDefaultTrayItem(N_showTray);
}

void TMainForm::N_plusClick()
{
    // Beeps when this step reaches or passes the limit: from 245 the result is 255, with a beep,
    // and further presses beep without a change.
    if (m_alpha + 10 >= 255)
        QApplication::beep();
    setOpacity(m_alpha + 10);
}

void TMainForm::N_minusClick()
{
    // The mirror case: from 110 the result is 100 with a beep, and setOpacity holds it there.
    if (m_alpha - 10 <= 100)
        QApplication::beep();
    setOpacity(m_alpha - 10);
}

void TMainForm::N_startupClick()
{
    QStringList arguments;
    const QString folder = GetAppDir();
    // Started from elsewhere than its folder: the program folder goes on the command line.
    if (QFileInfo(QCoreApplication::applicationDirPath() + QLatin1Char('/')).canonicalFilePath() !=
        QFileInfo(folder).canonicalFilePath())
        arguments << QStringLiteral("--home") << folder;
    QString error;
    if (!platform::WriteAutostartEntry(QStringLiteral("Brenvik"), QCoreApplication::applicationFilePath(), arguments,
                                       folder, &error)) {
        m_engine.logs().smdr.tryDated(QStringLiteral(", Ошибка добавления в автозапуск: ") + error);
        ShowPlainMessage(this, QStringLiteral("Ошибка добавления в автозапуск: ") + error);
        return;
    }
    TimedMessageDlg(QStringLiteral("Автозапуск"), QStringLiteral("Программа добавлена в автозапуск."), mtInformation,
                    mbOK, false, 3);
}

// --- timers ----------------------------------------------------------------------------

void TMainForm::Timer_clearScreenTimer()
{
    const LogFile &log = m_engine.logs().smdr;
    try {
        // Up to 100 lines stay. With 101 or more at a tick the whole memo is emptied, so it may
        // grow past 100 between two ticks.
        if (RxMemo->blockCount() > 100) {
            RxMemo->clear();
            addMemo(QStringLiteral("Список очищен..."));
        }
        const QString folder = m_engine.logs().folder;
        // The name is appended directly, so folder must end with a separator.
        const QFileInfo smdr(folder + QStringLiteral("smdr.log"));
        if (smdr.exists())
            setStatus(0, QStringLiteral("smdr.log:") + FormatSize(smdr.size()));
        const QFileInfo cdr(folder + QStringLiteral("cdr.log"));
        if (cdr.exists())
            setStatus(1, QStringLiteral("cdr.log:") + FormatSize(cdr.size()));
    } catch (const std::exception &e) {
        log.tryDated(QStringLiteral(", Ошибка № 257 ") + ErrorText(e));
    }
    // A change noticed by m_timeWatch makes the engine check its database again.
    if (m_timeWatch.changed())
        timeChanged();
    // Started without a database: the lists open once it answers.
    const auto closed = [](SqlGridModel *q) { return !q || !q->isOpen(); };
    // Tried again at each tick while the database is connected and at least one list is closed.
    // Once both are open the timer leaves them alone.
    if (!m_closing && m_engine.database().isConnected() && (closed(m_lines->query()) || closed(m_templates->query())))
        reopenGrids();
}

void TMainForm::timeChanged()
{
    m_engine.checkDatabaseAfterTimeChange();
}

// --- layout ----------------------------------------------------------------------------

void TMainForm::restoreLayout()
{
    try {
        const IniFile ini(SettingsFilePath(QStringLiteral("General.ini")));
        const QString s = QStringLiteral("MainForm");
        // Without a saved section, as on a first start, the window is centred instead.
        if (ini.sectionExists(s)) {
            // Height and position are restored but the width is not. A missing value falls back to
            // the window's present one.
            const int height = ini.readInteger(s, QStringLiteral("Height"), this->height());
            resize(width(), height);
            move(ini.readInteger(s, QStringLiteral("Left"), x()), ini.readInteger(s, QStringLiteral("Top"), y()));
            m_lines->grConvertLine->restoreLayout(ini, s);
            m_templates->grTemplate->restoreLayout(ini, s);
        } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
            // Subtracting the window's own centre gives its top left corner. On a free area of
            // 1920 by 1040 a window of 620 by 380 gets (959, 519) - (309, 189) = (650, 330).
            move(screen->availableGeometry().center() - rect().center());
        }
    } catch (const std::exception &e) {
        m_engine.logs().smdr.tryDated(QStringLiteral(", Ошибка чтения позиции главной формы ") + ErrorText(e));
    }
}

void TMainForm::saveLayout()
{
    try {
        IniFile ini(SettingsFilePath(QStringLiteral("General.ini")));
        // Both grids add their columns to this list, so window and grids are stored by one write
        // into one section.
        QList<QPair<QString, QString>> values{{QStringLiteral("Height"), QString::number(height())},
                                              {QStringLiteral("Left"), QString::number(x())},
                                              {QStringLiteral("Top"), QString::number(y())}};
        m_lines->grConvertLine->saveLayout(values);
        m_templates->grTemplate->saveLayout(values);
        if (!ini.writeValues(QStringLiteral("MainForm"), values))
            throw AppError(ini.lastError(), ErrorKind::FileIo);
    } catch (const std::exception &e) {
        m_engine.logs().smdr.tryDated(QStringLiteral(", Ошибка записи позиции главной формы ") + ErrorText(e));
    }
}

} // namespace collection
