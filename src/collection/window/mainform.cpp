#include "mainform.h"

#include "aboutbox.h"
#include "apperror.h"
#include "apphome.h"
#include "autostart.h"
#include "collectorengine.h"
#include "connection.h"
#include "database.h"
#include "datagrid.h"
#include "gridexport.h"
#include "inifile.h"
#include "setcolumns.h"
#include "sqlgridmodel.h"
#include "textutils.h"
#include "tfrmeditshablon.h"
#include "tfrmlineconv.h"
#include "timedmessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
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
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Phone Brenvik");

void safeDated(const LogFile &log, const QString &text)
{
    try {
        log.dated(text);
    } catch (...) {
    }
}

// The tray pictures: 0 idle, 1 a line came in.
QIcon trayPicture(int index)
{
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

QComboBox *combo(QWidget *parent, const QString &name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    return c;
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

TMainForm::~TMainForm()
{
    finish();
}

void TMainForm::buildTabs()
{
    // "Ком порт"
    auto *link = new QWidget(pc);
    auto *linkLayout = new QHBoxLayout(link);
    auto *type = new QGroupBox(QStringLiteral("Тип подключения"), link);
    type->setObjectName(QStringLiteral("rgTypeConnection"));
    auto *typeLayout = new QVBoxLayout(type);
    rbComPort = new QRadioButton(QStringLiteral("Ком порт"), type);
    rbTcp = new QRadioButton(QStringLiteral("TCP/IP"), type);
    rbComPort->setChecked(true);
    typeLayout->addWidget(rbComPort);
    typeLayout->addWidget(rbTcp);
    typeLayout->addStretch(1);
    linkLayout->addWidget(type);
    auto *serial = new QFormLayout;
    cbb_port = combo(link, QStringLiteral("cbb_port"),
                     {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                      QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    QStringList rates{QStringLiteral("Custom")};
    for (int i = 1; i < 16; ++i)
        rates << SerialSettings::baudRateText(i);
    cbb_speed = combo(link, QStringLiteral("cbb_speed"), rates);
    cbb_dataBits = combo(
        link, QStringLiteral("cbb_dataBits"),
        {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    cbb_StopBits = combo(link, QStringLiteral("cbb_StopBits"),
                         {QStringLiteral("1"), QStringLiteral("15"), QStringLiteral("2"), QString()});
    cbb_parity = combo(link, QStringLiteral("cbb_parity"),
                       {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"), QStringLiteral("Mark"),
                        QStringLiteral("Space")});
    serial->addRow(QStringLiteral("Порт"), cbb_port);
    serial->addRow(QStringLiteral("Скорость"), cbb_speed);
    serial->addRow(QStringLiteral("Биты данных"), cbb_dataBits);
    serial->addRow(QStringLiteral("Стоп биты"), cbb_StopBits);
    serial->addRow(QStringLiteral("Чётность"), cbb_parity);
    linkLayout->addLayout(serial);
    auto *tcp = new QFormLayout;
    edtIP = new QLineEdit(link);
    edtIP->setObjectName(QStringLiteral("edtIP"));
    edtTCPport = new QLineEdit(QStringLiteral("5100"), link);
    edtTCPport->setObjectName(QStringLiteral("edtTCPport"));
    edtEOL = new QLineEdit(QStringLiteral("#10#13"), link);
    edtEOL->setObjectName(QStringLiteral("edtEOL"));
    edtEOL->setToolTip(QStringLiteral("Признак конца строки"));
    tcp->addRow(QStringLiteral("IP АТС"), edtIP);
    tcp->addRow(QStringLiteral("TCP порт"), edtTCPport);
    tcp->addRow(QStringLiteral("Конец строки"), edtEOL);
    btnCconnect = new QPushButton(QStringLiteral("Подключение"), link);
    btnCconnect->setObjectName(QStringLiteral("btnCconnect"));
    btnCdisconnect = new QPushButton(QStringLiteral("Отключение"), link);
    btnCdisconnect->setObjectName(QStringLiteral("btnCdisconnect"));
    btnCstore = new QPushButton(QStringLiteral("Сохранить"), link);
    btnCstore->setObjectName(QStringLiteral("btnCstore"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnCconnect);
    buttons->addWidget(btnCdisconnect);
    buttons->addWidget(btnCstore);
    tcp->addRow(buttons);
    linkLayout->addLayout(tcp, 1);
    connect(btnCconnect, &QPushButton::clicked, this, &TMainForm::btnCconnectClick);
    connect(btnCdisconnect, &QPushButton::clicked, this, &TMainForm::btnCdisconnectClick);
    connect(btnCstore, &QPushButton::clicked, this, &TMainForm::btnCstoreClick);
    pc->addTab(link, QStringLiteral("Ком порт"));

    // "Линии"
    lines = new LineConvPanel(m_engine.database(), m_engine.logs().smdr, LineConvVariant::Brenvik, pc);
    lines->grConvertLine->setContextMenuPolicy(Qt::CustomContextMenu);
    pc->addTab(lines, QStringLiteral("Линии"));

    // "Шаблон АТС"
    templates = new TemplateTab(m_engine, pc);
    templates->grTemplate->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(templates, &TemplateTab::memo, this, &TMainForm::addMemo);
    pc->addTab(templates, QStringLiteral("Шаблон АТС"));

    // Grid popup: "Настройка таблицы" (the line grid only) and "Экспорт в Excel".
    for (DataGrid *grid : {lines->grConvertLine, templates->grTemplate}) {
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &at) {
            QMenu menu(this);
            QAction *columns = menu.addAction(QStringLiteral("Настройка таблицы"));
            columns->setEnabled(grid == lines->grConvertLine);
            QAction *excel = menu.addAction(QStringLiteral("Экспорт в Excel"));
            QAction *chosen = menu.exec(grid->viewport()->mapToGlobal(at));
            try {
                if (chosen == columns) {
                    EditGridColumnsBrenvik(grid);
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
                const QString number = chosen == columns ? QStringLiteral("Ошибка № 139 сохранения настроек ")
                                                         : QStringLiteral("Ошибка № 000-111 ");
                safeDated(m_engine.logs().smdr, QStringLiteral(", ") + number + ErrorText(e));
                ShowPlainMessage(this, number + ErrorText(e));
            }
        });
    }

    // "Общие"
    auto *general = new QWidget(pc);
    auto *generalLayout = new QGridLayout(general);
    auto *incoming = new QGroupBox(QStringLiteral("Входящие звонки: "), general);
    auto *incomingLayout = new QFormLayout(incoming);
    chbAlowIncoming = new QCheckBox(QStringLiteral("Вести запись входящих"), incoming);
    chbAlowIncoming->setObjectName(QStringLiteral("chbAlowIncoming"));
    edtIncMark = new QLineEdit(QStringLiteral("I"), incoming);
    edtIncMark->setObjectName(QStringLiteral("edtIncMark"));
    edtIncMark->setMaxLength(1);
    connect(edtIncMark, &QLineEdit::textEdited, edtIncMark,
            [this](const QString &t) { edtIncMark->setText(t.toUpper()); });
    incomingLayout->addRow(chbAlowIncoming);
    incomingLayout->addRow(QStringLiteral("Признак входящего"), edtIncMark);
    auto *startUp = new QGroupBox(QStringLiteral("Старт с Windows: "), general);
    auto *startLayout = new QFormLayout(startUp);
    edtDelay = new QLineEdit(QStringLiteral("10"), startUp);
    edtDelay->setObjectName(QStringLiteral("edtDelay"));
    edtDelay->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), edtDelay));
    startLayout->addRow(QStringLiteral("Подключаться к базе через: (сек.)"), edtDelay);
    chbDontWriteNul = new QCheckBox(QStringLiteral("Игнорировать звонки с \"нулевой\" длительностью"), general);
    chbDontWriteNul->setObjectName(QStringLiteral("chbDontWriteNul"));
    auto *length = new QGroupBox(QStringLiteral("Длинна номера: "), general);
    auto *lengthLayout = new QFormLayout(length);
    maskLength = new QLineEdit(QStringLiteral("3"), length);
    maskLength->setObjectName(QStringLiteral("maskLength"));
    maskLength->setInputMask(QStringLiteral("9"));
    lengthLayout->addRow(QStringLiteral("Не регистрировать звонки\r\nс длинной номера\r\nменее цифр:"), maskLength);
    cbbFormatDate = combo(general, QStringLiteral("cbbFormatDate"),
                          {QStringLiteral("DD.MM.YYYY"), QStringLiteral("DD.MM.YY"), QStringLiteral("MM.DD.YYYY"),
                           QStringLiteral("MM.DD.YY"), QStringLiteral("YYMMDD")});
    cbbFormatDate->setCurrentIndex(2);
    auto *dateRow = new QFormLayout;
    dateRow->addRow(QStringLiteral("Формат даты из АТС:"), cbbFormatDate);
    generalLayout->addWidget(incoming, 0, 0);
    generalLayout->addWidget(startUp, 0, 1);
    generalLayout->addWidget(length, 1, 0);
    auto *right = new QVBoxLayout;
    right->addWidget(chbDontWriteNul);
    right->addLayout(dateRow);
    generalLayout->addLayout(right, 1, 1);
    pc->addTab(general, QStringLiteral("Общие"));

    // "Округление"
    auto *round = new QGroupBox(pc);
    round->setObjectName(QStringLiteral("rgRound"));
    auto *roundLayout = new QVBoxLayout(round);
    rbRoundAsIs = new QRadioButton(QStringLiteral("Как есть"), round);
    rbRoundUp = new QRadioButton(QStringLiteral("Округлять не целые минуты до целых"), round);
    rbRoundUp->setChecked(true);
    roundLayout->addWidget(rbRoundAsIs);
    roundLayout->addWidget(rbRoundUp);
    roundLayout->addStretch(1);
    pc->addTab(round, QStringLiteral("Округление"));
}

void TMainForm::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("Файл"));
    N_collapse = file->addAction(QStringLiteral("Свернуть к \"часам\""), this, &TMainForm::N_collapseTrayClick);
    smdr1 = file->addAction(QStringLiteral("Загрузить текстовый  smdr файл"), this, &TMainForm::smdr1Click);
    N_checkConnect =
        file->addAction(QStringLiteral("Проверить подключение к базе данных"), this, &TMainForm::N_checkConnectClick);
    N_startup = file->addAction(QStringLiteral("Добавить в автозагрузку Windows"), this, &TMainForm::N_startupClick);
    N_startCollapse = file->addAction(QStringLiteral("Скрывать при запуске"));
    N_startCollapse->setCheckable(true);
    N_storeSettings = file->addAction(QStringLiteral("Сохранить"), this, &TMainForm::N_storeSettingsClick);
    N_storeSettings->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    file->addSeparator();
    N_exit = file->addAction(QStringLiteral("Выход"), this, &TMainForm::N_terminateClick);
    // The file source only works with the serial link chosen.
    connect(file, &QMenu::aboutToShow, this, [this] { smdr1->setEnabled(rbComPort->isChecked()); });

    QMenu *about = menuBar()->addMenu(QStringLiteral("О программе"));
    N_help = about->addAction(QStringLiteral("Help"), this, [this] {
        const QString help = GetAppDir() + QStringLiteral("Talvora.chm");
        if (!QFileInfo::exists(help) || !QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
            addMemo(QStringLiteral("Файл справки не найден: ") + help);
    });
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
    m_trayMenu = new QMenu(this);
    N_showTray = m_trayMenu->addAction(QStringLiteral("Показать"), this, &TMainForm::N_showTrayClick);
    N_collapseTray = m_trayMenu->addAction(QStringLiteral("Скрыть"), this, &TMainForm::N_collapseTrayClick);
    N_terminate = m_trayMenu->addAction(QStringLiteral("Закрыть программу"), this, &TMainForm::N_terminateClick);
    setDefaultTrayItem(N_showTray);
    setWindowIcon(trayPicture(0));
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return; // said once in smdr.log at the start
    m_tray = new QSystemTrayIcon(trayPicture(0), this);
    m_tray->setToolTip(kTitle);
    m_tray->setContextMenu(m_trayMenu);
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
        if (caption == QLatin1String("Проверка шаблона")) {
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
    if (watched == RxMemo->viewport() && event->type() == QEvent::MouseButtonRelease)
        RxMemoClick();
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

void TMainForm::setStatus(int panel, const QString &text)
{
    m_panels[panel]->setText(text);
}

QString TMainForm::statusText(int panel) const
{
    return m_panels[panel]->text();
}

void TMainForm::setDefaultTrayItem(QAction *item)
{
    for (QAction *a : {N_showTray, N_collapseTray}) {
        QFont f = a->font();
        f.setBold(a == item);
        a->setFont(f);
    }
    m_defaultItem = item;
}

void TMainForm::showPortFailure()
{
    showNormal();
    raise();
    activateWindow();
    setDefaultTrayItem(N_collapseTray);
}

void TMainForm::checkSerialOpened()
{
    if (!m_engine.settings().tcpMode() && !m_engine.serial().isOpen())
        showPortFailure();
}

void TMainForm::setTrayIcon(int index)
{
    m_trayIcon = index;
    if (m_tray)
        m_tray->setIcon(trayPicture(index));
}

void TMainForm::balloon(const QString &title, const QString &text, bool error)
{
    if (m_tray && QSystemTrayIcon::supportsMessages())
        m_tray->showMessage(title, text, error ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information, 10000);
    else
        addMemo(text);
}

void TMainForm::setOpacity(int alpha)
{
    m_alpha = std::clamp(alpha, 100, 255);
    setWindowOpacity(m_alpha / 255.0);
}

// --- settings --------------------------------------------------------------------------

void TMainForm::applyToControls(const CollectorSettings &s)
{
    edtDelay->setText(s.connectDelay);
    chbAlowIncoming->setChecked(s.parser.allowIncoming);
    edtIncMark->setText(s.parser.incomingMark);
    maskLength->setText(QString::number(s.parser.minLength));
    chbDontWriteNul->setChecked(s.parser.dontWriteNul);
    lines->chbLineConv->setChecked(s.parser.convertLine);
    (s.parser.roundMode == 0 ? rbRoundAsIs : rbRoundUp)->setChecked(true);
    cbbFormatDate->setCurrentIndex(s.parser.dateFormat);
    setOpacity(s.alphaBlend);
    N_startCollapse->setChecked(s.startCollapsed);
    cbb_port->setCurrentIndex(s.serial.comPort);
    cbb_speed->setCurrentIndex(s.serial.baudRate);
    cbb_dataBits->setCurrentIndex(s.serial.dataBits);
    cbb_parity->setCurrentIndex(s.serial.parity);
    cbb_StopBits->setCurrentIndex(s.serial.stopBits);
    (s.tcpMode() ? rbTcp : rbComPort)->setChecked(true);
    edtTCPport->setText(s.tcp.tcpPort);
    edtIP->setText(s.tcp.ipAddress);
    edtEOL->setText(s.tcp.eol);
}

void TMainForm::readSettings()
{
    safeDated(m_engine.logs().smdr, QStringLiteral(", Чтение настроек..."));
    const IniFile ini(SettingsFilePath(QStringLiteral("admin.ini")), true);
    if (!ini.lastError().isEmpty()) {
        safeDated(m_engine.logs().smdr, QStringLiteral(", Чтение настроек подключения программы"));
        QApplication::beep();
        ShowPlainMessage(this, QStringLiteral("Ошибка чтения настроек подключения: ") + ini.lastError());
    }
    const CollectorSettings s = CollectorSettings::read(ini);
    applyToControls(s);
    m_engine.setSettings(s);
}

CollectorSettings TMainForm::settingsFromControls() const
{
    CollectorSettings s = m_engine.settings(); // the connection and the serial device stay
    s.connectDelay = edtDelay->text().trimmed();
    ParserSettings &p = s.parser;
    p.allowIncoming = chbAlowIncoming->isChecked();
    p.incomingMark = edtIncMark->text().trimmed().toUpper();
    bool ok = false;
    const int minLength = maskLength->text().trimmed().toInt(&ok);
    p.minLength = ok ? minLength : 0;
    p.dontWriteNul = chbDontWriteNul->isChecked();
    p.convertLine = lines->chbLineConv->isChecked();
    p.roundMode = rbRoundAsIs->isChecked() ? 0 : 1;
    p.dateFormat = cbbFormatDate->currentIndex();
    s.alphaBlend = m_alpha;
    s.startCollapsed = N_startCollapse->isChecked();
    s.serial.comPort = cbb_port->currentIndex();
    s.serial.baudRate = cbb_speed->currentIndex();
    s.serial.dataBits = cbb_dataBits->currentIndex();
    s.serial.parity = cbb_parity->currentIndex();
    s.serial.stopBits = cbb_StopBits->currentIndex();
    s.tcp.typeConnection = rbTcp->isChecked() ? 1 : 0;
    s.tcp.tcpPort = edtTCPport->text().trimmed();
    s.tcp.ipAddress = edtIP->text().trimmed();
    s.tcp.eol = edtEOL->text().trimmed();
    return s;
}

void TMainForm::N_storeSettingsClick()
{
    m_closing = false;
    btnCstoreClick();
}

void TMainForm::btnCstoreClick()
{
    using Group = CollectorSettings::Group;
    const LogFile &log = m_engine.logs().smdr;
    IniFile ini(SettingsFilePath(QStringLiteral("admin.ini")), true);
    if (edtDelay->text().trimmed().isEmpty())
        edtDelay->setText(QStringLiteral("0"));
    const CollectorSettings before = m_engine.settings();
    CollectorSettings s = settingsFromControls();
    // CONNECT: the connection in use and the start-up delay; a failure ends the saving.
    if (!s.connection.toIni(ini) ||
        !ini.writeString(QStringLiteral("CONNECT"), QStringLiteral("connectDelay"), s.connectDelay)) {
        safeDated(log, QStringLiteral(", Ошибка № 2761 ") + ini.lastError());
        return;
    }
    // The other groups one after the other, each failure told on its own.
    QString error = saveGroup(ini, s, Group::Calls);
    if (!error.isEmpty())
        safeDated(log, QStringLiteral(", Ошибка № 286 ") + error);
    error = saveGroup(ini, s, Group::DateFormat);
    if (!error.isEmpty()) {
        safeDated(log, QStringLiteral(", Ошибка № 300-23 ") + error);
        TimedMessageDlg(QStringLiteral("Ошибка"), QStringLiteral("Ошибка № 300-23 ") + error, mtError, mbOK, false, 0);
    }
    error = saveGroup(ini, s, Group::Tcp);
    if (!error.isEmpty())
        safeDated(log, QStringLiteral(", Ошибка № 10-01 сохранения настроек ком порта ") + error);
    m_engine.setSettings(s);

    const bool switched = s.tcpMode() != before.tcpMode();
    if (switched) {
        // Another link type: the old link closes and the new one starts.
        if (!m_closing) {
            m_engine.stopLink();
            m_engine.startLink();
            checkSerialOpened();
        }
    } else if (s.tcpMode()) {
        // The supervision connects again with the new address, port and line end.
        TcpSource &tcp = m_engine.tcp();
        TcpSettings t = s.tcp;
        bool ok = tcp.setup(t, &error);
        if (ok && !tcp.isIdle()) {
            tcp.disconnectFromPbx();
            ok = tcp.setup(t, &error);
        }
        edtEOL->setText(t.eol);
        if (!ok) {
            safeDated(log, QStringLiteral(", Ошибка запуска клиента ") + error);
            TimedMessageDlg(QStringLiteral("Ошибка"),
                            QStringLiteral("Ошибка ...") + error + QStringLiteral("\r\n") + tcp.lastErrorText(),
                            mtError, mbOK, false, 5);
        }
    }

    error = saveGroup(ini, s, Group::ComPort);
    if (!error.isEmpty()) {
        safeDated(log, QStringLiteral(", Ошибка № 1001 сохранения настроек ком порта ") + error);
        return;
    }
    if (!s.tcpMode() && !switched && !m_closing && !m_engine.InitComm())
        showPortFailure();
    setStatus(2, QStringLiteral("Настройки сохранены"));
}

// --- link ------------------------------------------------------------------------------

void TMainForm::btnCconnectClick()
{
    CollectorSettings s = settingsFromControls();
    m_engine.setSettings(s);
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
        QApplication::restoreOverrideCursor();
        ShowPlainMessage(this, QStringLiteral("Ошибка № 47 ") + ErrorText(e));
        return;
    }
    QApplication::restoreOverrideCursor();
}

void TMainForm::smdr1Click()
{
    if (!rbComPort->isChecked() || m_engine.isLoading())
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
    if (!m_engine.isLoading())
        return;
    if (TimedMessageDlg(QStringLiteral("Остановка загрузки"), QStringLiteral("Остановить загрузку?"), mtConfirmation,
                        mbYes | mbNo, false, 10, ButtonFaceColor(), false) == mrYes)
        m_engine.stopLoad();
}

void TMainForm::N_checkConnectClick()
{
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
    for (auto refresh : {std::function<void()>([this] { lines->refresh(); }),
                         std::function<void()>([this] { templates->refresh(); })}) {
        try {
            refresh();
        } catch (const std::exception &e) {
            safeDated(m_engine.logs().smdr, QStringLiteral(", Ошибка № 120 ") + ErrorText(e));
        }
    }
}

void TMainForm::start()
{
    const LogFile &log = m_engine.logs().smdr;
    m_engine.logs().cutLargeLogs();
    m_engine.logStart();
    if (!m_tray)
        safeDated(log, QStringLiteral(
                           ", Область уведомлений рабочего стола недоступна: окно программы не сворачивается в трей"));
    restoreLayout();
    readSettings();
    const bool collapsed = N_startCollapse->isChecked() && m_tray;
    setDefaultTrayItem(collapsed ? N_showTray : N_collapseTray);
    if (!collapsed)
        show();
    Timer_clearScreen.start();

    if (m_engine.activateDatabase()) {
        try {
            lines->refresh();
            templates->refresh();
            const int current = templates->query()->findRow(QStringLiteral("current"), 1);
            templates->selectRow(current);
        } catch (const std::exception &e) {
            safeDated(log, QStringLiteral(", Ошибка № 120 ") + ErrorText(e));
            ShowPlainMessage(this, QStringLiteral("Ошибка № 120 ") + ErrorText(e));
        }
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
    finish();
    QCoreApplication::quit();
}

void TMainForm::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_closing = true;
    const LogFile &log = m_engine.logs().smdr;
    Timer_clearScreen.stop();
    if (m_engine.serial().isOpen()) {
        setStatus(2, QStringLiteral("Закрытие КОМ порта....."));
        addMemo(QStringLiteral("Закрытие КОМ порта....."));
        try {
            m_engine.serial().close();
        } catch (const std::exception &e) {
            safeDated(log, QStringLiteral(", Ошибка закрытия порта при закрытии программы ") + ErrorText(e));
        }
    }
    try {
        m_engine.stopLink();
        btnCstoreClick();
    } catch (const std::exception &e) {
        safeDated(log, QStringLiteral(", Ошибка сохранения настроек ком порта ") + ErrorText(e));
    }
    saveLayout();
    try {
        // Lines still waiting are stored now when the database answers; else they wait for the next start.
        if (!m_engine.spool().isEmpty() && m_engine.database().isConnected())
            m_engine.replaySpool();
        m_engine.shutdown();
    } catch (const std::exception &e) {
        safeDated(log, QStringLiteral(", ") + ErrorText(e));
    }
    if (m_tray)
        m_tray->hide();
    hide();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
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
    if (m_alpha + 10 >= 255)
        QApplication::beep();
    setOpacity(m_alpha + 10);
}

void TMainForm::N_minusClick()
{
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
        safeDated(m_engine.logs().smdr, QStringLiteral(", Ошибка добавления в автозагрузку: ") + error);
        ShowPlainMessage(this, QStringLiteral("Ошибка добавления в автозагрузку: ") + error);
        return;
    }
    TimedMessageDlg(QStringLiteral("Старт с Windows"), QStringLiteral("Программа добавлена в автозагрузку."),
                    mtInformation, mbOK, false, 3);
}

// --- timers ----------------------------------------------------------------------------

void TMainForm::Timer_clearScreenTimer()
{
    const LogFile &log = m_engine.logs().smdr;
    try {
        if (RxMemo->blockCount() > 100) {
            RxMemo->clear();
            addMemo(QStringLiteral("Список очищен..."));
        }
        const QString folder = m_engine.logs().folder;
        const QFileInfo smdr(folder + QStringLiteral("smdr.log"));
        if (smdr.exists())
            setStatus(0, QStringLiteral("smdr.log:") + FormatSize(smdr.size()));
        const QFileInfo cdr(folder + QStringLiteral("cdr.log"));
        if (cdr.exists())
            setStatus(1, QStringLiteral("cdr.log:") + FormatSize(cdr.size()));
    } catch (const std::exception &e) {
        safeDated(log, QStringLiteral(", Ошибка № 257 ") + ErrorText(e));
    }
    if (m_timeWatch.changed())
        timeChanged();
    // Started without a database: the lists open once it answers.
    const auto closed = [](SqlGridModel *q) { return !q || !q->isOpen(); };
    if (!m_closing && m_engine.database().isConnected() && (closed(lines->query()) || closed(templates->query())))
        reopenGrids();
}

void TMainForm::timeChanged()
{
    Database &db = m_engine.database();
    const LogFile &log = m_engine.logs().smdr;
    QString result;
    auto now = [&] {
        if (!db.isConnected() && !db.connect(m_engine.settings().connection))
            return false;
        result = db.ServerTimeText();
        return true;
    };
    try {
        if (now()) {
            log.line(QStringLiteral("Сообщение № 74-99. ИЗМЕНЕНО СИСТЕМНОЕ ВРЕМЯ КОМПЬЮТЕРА."));
            return;
        }
    } catch (const std::exception &) {
    }
    try {
        db.disconnect();
        QString error;
        if (db.connect(m_engine.settings().connection, &error)) {
            log.line(QStringLiteral("Сообщение № 74-99. ИЗМЕНЕНО СИСТЕМНОЕ ВРЕМЯ КОМПЬЮТЕРА."));
            return;
        }
        safeDated(log, QStringLiteral(", Ошибка № 84-99,  ") + result + QStringLiteral(", ") + error);
    } catch (const std::exception &e) {
        safeDated(log, QStringLiteral(", Ошибка № 84-99,  ") + result + QStringLiteral(", ") + ErrorText(e));
    }
}

// --- layout ----------------------------------------------------------------------------

void TMainForm::restoreLayout()
{
    try {
        const IniFile ini(SettingsFilePath(QStringLiteral("General.ini")));
        const QString s = QStringLiteral("MainForm");
        if (ini.sectionExists(s)) {
            const int height = ini.readInteger(s, QStringLiteral("Height"), this->height());
            resize(width(), height);
            move(ini.readInteger(s, QStringLiteral("Left"), x()), ini.readInteger(s, QStringLiteral("Top"), y()));
            lines->grConvertLine->restoreLayout(ini, s);
            templates->grTemplate->restoreLayout(ini, s);
        } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
            move(screen->availableGeometry().center() - rect().center());
        }
    } catch (const std::exception &e) {
        safeDated(m_engine.logs().smdr, QStringLiteral(", Ошибка чтения позиции главной формы ") + ErrorText(e));
    }
}

void TMainForm::saveLayout()
{
    try {
        IniFile ini(SettingsFilePath(QStringLiteral("General.ini")));
        QList<QPair<QString, QString>> values{{QStringLiteral("Height"), QString::number(height())},
                                              {QStringLiteral("Left"), QString::number(x())},
                                              {QStringLiteral("Top"), QString::number(y())}};
        lines->grConvertLine->saveLayout(values);
        templates->grTemplate->saveLayout(values);
        if (!ini.writeValues(QStringLiteral("MainForm"), values))
            throw AppError(ini.lastError(), ErrorKind::FileIo);
    } catch (const std::exception &e) {
        safeDated(m_engine.logs().smdr, QStringLiteral(", Ошибка записи позиции главной формы ") + ErrorText(e));
    }
}
