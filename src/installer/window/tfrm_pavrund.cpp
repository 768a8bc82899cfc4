#include "tfrm_pavrund.h"

#include "installer/core/databasesetup.h"
#include "installer/core/serverconfig.h"
#include "platform/core/services.h"
#include "shared/core/apperror.h"
#include "shared/core/sysutils.h"
#include "shared/window/aboutbox.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace installer {

namespace {

const QString kService = QStringLiteral("MySql");
const QString kRunning = QStringLiteral("Служба \"MySql\" работает");
const QString kCancelled = QStringLiteral("Операции отменены...");
constexpr int kShortHeight = 274;
constexpr int kTallHeight = 580;
constexpr int kHintMs = 7000; // hints stay seven seconds

// The installer's boxes: centred on the active window, in the button-face colour; a
// box that runs out of time answers Cancel.
int Ask(const QString &caption, const QString &text, MsgKind kind, unsigned buttons, int seconds = 0)
{
    return TimedMessageDlg(caption, text, kind, buttons, false, seconds, ButtonFaceColor(), false);
}

// The busy cursor while a step runs.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

QString Bold(const QString &text)
{
    return QStringLiteral("<b><font color=\"red\">") + text.toHtmlEscaped() + QStringLiteral("</font></b>");
}

} // namespace

Tfrm_Pavrund::Tfrm_Pavrund(const QString &programDir, const QString &startArgument, ServerFactory factory,
                           QWidget *parent)
    : TfrmDialog(parent), m_dir(programDir), m_startArgument(startArgument), m_factory(std::move(factory))
{
    if (!m_dir.endsWith(QLatin1Char('/')))
        m_dir += QLatin1Char('/');
    if (!m_factory) {
        const QString dir = m_dir;
        m_factory = [dir](bool privateServer) -> std::unique_ptr<ServerControl> {
            if (privateServer)
                return std::make_unique<PrivateServer>(dir);
            return std::make_unique<SystemService>(dir);
        };
    }
    setObjectName(QStringLiteral("Tfrm_Pavrund"));
    setWindowTitle(QStringLiteral("Программа установки/удаления сервера базы данных MySql"));
    setButtonsVisible(false);
    // The option text needs quotes, colons and backslashes.
    setKeyFilterEnabled(false);

    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);

    menuBar = new QMenuBar(this);
    QMenu *exitMenu = menuBar->addMenu(QStringLiteral("Выход"));
    exitMenu->addAction(QStringLiteral("Закрыть установщик"), this, &Tfrm_Pavrund::reject);
    QMenu *aboutMenu = menuBar->addMenu(QStringLiteral("Справка"));
    aboutMenu->addAction(QStringLiteral("О программе"), this, [this] {
        Tfrm_about about(this);
        about.exec();
    });
    outer->setMenuBar(menuBar);

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto makeButton = [&](const QString &name, const QString &text) {
        auto *b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(text);
        bar->addWidget(b);
        return b;
    };
    btnInstall = makeButton(QStringLiteral("btnInstall"), QStringLiteral("Установить"));
    btnDelete = makeButton(QStringLiteral("btnDelete"), QStringLiteral("Удалить"));
    btn_config = makeButton(QStringLiteral("btn_config"), QStringLiteral("Настройки"));
    btn_config->setCheckable(true);
    btn_config->setToolTip(QStringLiteral("Конфигурация сервера"));
    btn_config->setToolTipDuration(kHintMs);
    bar->addSeparator();

    auto *modes = new QWidget(bar);
    modes->setToolTip(QStringLiteral("Метод запуска сервера"));
    modes->setToolTipDuration(kHintMs);
    auto *modesLayout = new QHBoxLayout(modes);
    modesLayout->setContentsMargins(4, 0, 4, 0);
    rb_system = new QRadioButton(QStringLiteral("Служба системы"), modes);
    rb_system->setObjectName(QStringLiteral("rb_system"));
    rb_private = new QRadioButton(QStringLiteral("Сервер в папке программы"), modes);
    rb_private->setObjectName(QStringLiteral("rb_private"));
    modesLayout->addWidget(rb_system);
    modesLayout->addWidget(rb_private);
    auto *group = new QButtonGroup(this);
    group->addButton(rb_system);
    group->addButton(rb_private);
    bar->addWidget(modes);
    bar->addSeparator();
    btn_close = makeButton(QStringLiteral("btn_close"), QStringLiteral("Закрыть"));
    outer->addWidget(bar);

    memInfo = new QTextEdit(this);
    memInfo->setObjectName(QStringLiteral("memInfo"));
    memInfo->setReadOnly(true);
    outer->addWidget(memInfo, 1);

    pnl_bottom = new QWidget(this);
    pnl_bottom->setObjectName(QStringLiteral("pnl_bottom"));
    auto *bottom = new QVBoxLayout(pnl_bottom);
    bottom->setContentsMargins(4, 0, 4, 0);
    auto *captionRow = new QHBoxLayout;
    captionRow->addWidget(new QLabel(QStringLiteral("Текст файла конфигурации \"my.cnf\":"), pnl_bottom), 1);
    btnCopy = new QToolButton(pnl_bottom);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCopy->setText(QStringLiteral("Копировать"));
    captionRow->addWidget(btnCopy);
    bottom->addLayout(captionRow);
    memoScript = new QPlainTextEdit(pnl_bottom);
    memoScript->setObjectName(QStringLiteral("memoScript"));
    memoScript->setLineWrapMode(QPlainTextEdit::NoWrap);
    bottom->addWidget(memoScript, 1);
    outer->addWidget(pnl_bottom, 2);

    statusBar = new QStatusBar(this);
    statusBar->setSizeGripEnabled(false);
    statusBar->showMessage(QStringLiteral("Файл \"my.cnf\" будет установлен в каталоге программы."));
    outer->addWidget(statusBar);

    connect(btnInstall, &QToolButton::clicked, this, &Tfrm_Pavrund::install);
    connect(btnDelete, &QToolButton::clicked, this, &Tfrm_Pavrund::uninstall);
    connect(btn_config, &QToolButton::toggled, this, &Tfrm_Pavrund::applyConfigToggle);
    connect(btn_close, &QToolButton::clicked, this, &Tfrm_Pavrund::reject);
    connect(btnCopy, &QToolButton::clicked, this, &Tfrm_Pavrund::copyConfig);

    // An open question or notice stays in front of the other windows (the installer is
    // often started beside them), checked every two seconds.
    auto *keepInFront = new QTimer(this);
    keepInFront->setObjectName(QStringLiteral("keepInFront"));
    keepInFront->setInterval(2000);
    connect(keepInFront, &QTimer::timeout, this, [] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            box->raise();
            box->activateWindow();
        }
    });
    keepInFront->start();

    // The window opens on the server installed for this folder (or on the system), so that a
    // running server is shown as running; with none, on the kind this user can install.
    {
        InstalledServers found;
        found.admin = platform::IsUserAdmin();
        std::unique_ptr<ServerControl> privateServer = m_factory(true);
        found.privateInstalled = privateServer->exists();
        if (!found.privateInstalled)
            found.systemInstalled = m_factory(false)->exists();
        m_serverPrivate = OpensOnPrivateServer(found);
        m_server = m_serverPrivate ? std::move(privateServer) : m_factory(false);
    }
    (m_serverPrivate ? rb_private : rb_system)->setChecked(true);
    connect(rb_private, &QRadioButton::toggled, this, [this](bool on) {
        if (on == m_serverPrivate)
            return;
        m_serverPrivate = on;
        m_server = m_factory(on);
        buildInfo();
        refreshStatusBar();
    });

    memoScript->setPlainText(WindowConfigText(m_dir));
    buildInfo();
    resize(720, kShortHeight);
    applyConfigToggle();
    if (!platform::IsUserAdmin())
        setWindowTitle(windowTitle() + QStringLiteral(" (Вы не администратор)"));
    finishSetUp();
}

Tfrm_Pavrund::~Tfrm_Pavrund() = default;

ServerControl &Tfrm_Pavrund::server()
{
    return *m_server;
}

QString Tfrm_Pavrund::configText() const
{
    return memoScript->toPlainText();
}

void Tfrm_Pavrund::showEvent(QShowEvent *event)
{
    TfrmDialog::showEvent(event);
    refreshStatusBar();
}

void Tfrm_Pavrund::buildInfo()
{
    QStringList html;
    if (m_server->exists()) {
        html << QStringLiteral("Служба \"MySql\" сейчас установлена.").toHtmlEscaped();
        if (m_server->isRunning())
            html << QStringLiteral("Служба \"MySql\" работает.").toHtmlEscaped();
        else
            html << QStringLiteral("Служба \"MySql\" НЕ работает.").toHtmlEscaped()
                 << QStringLiteral("Нажмите кнопку \"Установить\" для запуска службы.").toHtmlEscaped();
    } else if (m_startArgument != QLatin1String("installer")) {
        html << Bold(QStringLiteral("Служба базы данных \"MySql\" не обнаружена!"))
             << Bold(QStringLiteral("Нажмите кнопку \"Установить\" и подождите пока программа установит и запустит "
                                    "сервер базы данных программы."))
             << QString()
             << QStringLiteral("После этого Вы можете запустить программы предназначенные для работы с этой базой "
                               "данных.")
                    .toHtmlEscaped()
             << QStringLiteral("Читайте так же раздел справки \"Как установить или удалить программу\".")
                    .toHtmlEscaped();
    } else {
        html << QStringLiteral("Для работы программы необходимо установить службу-сервер базы данных \"MySql\".")
                    .toHtmlEscaped()
             << Bold(QStringLiteral("Нажмите кнопку \"Установить\" и подождите пока программа установит и запустит "
                                    "сервер базы данных программы."))
             << QString()
             << QStringLiteral("После этого закройте программу-установщик и продолжите работу инсталлятора. Если Вы "
                               "не хотите устанавливать сервер базы данных сейчас, закройте программу-установщик и "
                               "продолжите работу инсталлятора.")
                    .toHtmlEscaped();
    }
    memInfo->setHtml(html.join(QStringLiteral("<br>")));
}

void Tfrm_Pavrund::addInfo(const QString &line)
{
    // As plain text in the default format (not in the red of the notice above it).
    QTextCursor cursor(memInfo->document());
    cursor.movePosition(QTextCursor::End);
    if (!memInfo->document()->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertText(line, QTextCharFormat());
    memInfo->setTextCursor(cursor);
}

void Tfrm_Pavrund::replaceInfo(const QStringList &lines)
{
    memInfo->clear();
    for (const QString &l : lines)
        addInfo(l);
}

void Tfrm_Pavrund::refreshStatusBar()
{
    QString folder = m_server->dataDir();
    if (folder.endsWith(QStringLiteral("/data/")))
        folder.chop(5);
    statusBar->showMessage(QStringLiteral("Папка сервера: ") + folder);
}

void Tfrm_Pavrund::pause(int milliseconds)
{
    if (m_pauses)
        LightDelay(milliseconds);
}

void Tfrm_Pavrund::applyConfigToggle()
{
    const bool on = btn_config->isChecked();
    pnl_bottom->setVisible(on);
    resize(width(), on ? kTallHeight : kShortHeight);
}

void Tfrm_Pavrund::copyConfig()
{
    QApplication::clipboard()->setText(configText());
    Ask(windowTitle(), QStringLiteral("  Готово  "), mtInformation, mbOK, 2);
}

bool Tfrm_Pavrund::writeConfig()
{
    QString error;
    if (m_server->writeConfig(configText(), &error))
        return true;
    addInfo(error);
    return false;
}

QString Tfrm_Pavrund::retryQuestion() const
{
    if (platform::IsUserAdmin() || m_serverPrivate)
        return QStringLiteral("Не удалось запустить службу \"MySql\". Проверьте файл конфигурации \"my.cnf\"\n"
                              "Попытаться запустить службу ещё раз?");
    return QStringLiteral(
        "Не удалось запустить службу \"MySql\". У Вас нет прав Администратора.\n\n"
        "Если Вы хотите установить данную программу, запустите её от имени администратора (root)\n"
        "Если и в этом случае у Вас не получится установить программу, войдите в систему как Администратор!\n"
        "(Для установки службы сервера нужны права Администратора.)\nПопробовать ещё раз?");
}

void Tfrm_Pavrund::startCompanion()
{
    if (m_startArgument == QLatin1String("installer"))
        return;
    const QString talvora = m_dir + QStringLiteral("talvora");
    if (QFileInfo(talvora).isExecutable())
        QProcess::startDetached(talvora, {}, m_dir);
}

void Tfrm_Pavrund::reportRunning()
{
    Ask(QStringLiteral("Установка сервера"), kRunning, mtInformation, mbOK, 2);
    if (m_offerDatabase)
        offerDatabase();
    startCompanion();
}

void Tfrm_Pavrund::offerDatabase()
{
    try {
        const ConnectionSettings root = m_server->rootConnection();
        if (CallDatabaseExists(root))
            return;
        if (Ask(QStringLiteral("Установка сервера"),
                QStringLiteral("База данных \"cdr\" не найдена.\nСоздать базу данных \"cdr\" и первого "
                               "администратора программы?"),
                mtConfirmation, mbYes | mbNo) != mrYes)
            return;
        BusyCursor busy;
        const DatabaseSetupResult r = SetUpCallDatabase(root, m_dir, ConfigPort(configText()), QString());
        addInfo(QStringLiteral("База данных \"cdr\" создана"));
        Ask(QStringLiteral("Установка сервера"),
            QStringLiteral("База данных \"cdr\" создана.\nАдминистратор: Admin, пароль: %1\n\n"
                           "Запишите пароль: он показан только один раз. Смените его после первого входа.")
                .arg(r.adminPassword),
            mtInformation, mbOK);
    } catch (const AppError &e) {
        Ask(QStringLiteral("Установка сервера"), QStringLiteral("Не удалось создать базу данных \"cdr\".\n") + e.text(),
            mtError, mbOK);
    }
}

bool Tfrm_Pavrund::startLoop(const QString &retry)
{
    for (;;) {
        pause(3000);
        if (m_server->isRunning()) {
            BusyCursor busy;
            addInfo(kRunning);
            reportRunning();
            return true;
        }
        if (Ask(QStringLiteral("Установка сервера"), retry, mtConfirmation, mbYes | mbNo) != mrYes) {
            addInfo(QStringLiteral("Программа обнаружила что служба \"MySql\" установлена. Попытка запустить "
                                   "службу завершилась неудачей."));
            addInfo(QStringLiteral("..."));
            addInfo(kCancelled);
            return false;
        }
        QString error;
        if (!m_server->start(&error) && !error.isEmpty())
            addInfo(error);
    }
}

void Tfrm_Pavrund::install()
{
    const QString text = configText();
    const QString baseDir = ConfigBaseDir(text);
    if (Ask(QStringLiteral("Установка сервера базы данных"),
            QStringLiteral("Установить службу сервера базы данных \"MySql\"?\n"
                           "Служба будет установлена в каталоге \"по умолчанию\" : \"") +
                baseDir + QLatin1Char('"'),
            mtConfirmation, mbYes | mbNo, 20) != mrYes) {
        refreshStatusBar();
        return;
    }
    if (HasCyrillic(ConfigBaseDirLine(text)) &&
        Ask(QStringLiteral("Предостережение!"),
            QStringLiteral("В названии пути к папке сервера \"MySql\" и базы данных содержатся символы кириллицы. "
                           "Некоторые функции программы, в частности создание архивов работать не будут.\n"
                           "Названия путей к серверу и базе данных должны быть на английском языке. К программе - на "
                           "любом.\nПереименуйте папки, а затем установите службу сервера.\nВсё равно продолжить?"),
            mtWarning, mbYes | mbNo, 25) == mrNo)
        return;
    const QString retry = retryQuestion();
    memInfo->clear();

    if (m_server->exists()) {
        Ask(QStringLiteral("Установка сервера"), QStringLiteral("Служба \"MySql\" уже установлена"), mtConfirmation,
            mbOK);
        {
            BusyCursor busy;
            if (!m_server->isRunning() && writeConfig()) {
                QString error;
                if (!m_server->start(&error) && !error.isEmpty())
                    addInfo(error);
            }
        }
        startLoop(retry);
        refreshStatusBar();
        return;
    }

    {
        BusyCursor busy;
        addInfo(QStringLiteral("Установка...."));
        if (m_server->isRunning()) {
            addInfo(kRunning);
            reportRunning();
            refreshStatusBar();
            return;
        }
        QString error;
        if (writeConfig() && !m_server->install(&error))
            addInfo(error);
        addInfo(QStringLiteral("Запуск...."));
        pause(2000);
        if (m_server->exists() && !m_server->start(&error) && !error.isEmpty())
            addInfo(error);
        addInfo(QStringLiteral("Проверка...."));
        pause(3000);
    }

    if (m_server->exists() && m_server->isRunning()) {
        addInfo(kRunning);
        if (m_startArgument == QLatin1String("installer"))
            addInfo(QStringLiteral("Закройте программу-установщик и продолжите работу..."));
        reportRunning();
        refreshStatusBar();
        return;
    }
    if (m_server->exists()) {
        if (Ask(QStringLiteral("Установка сервера"),
                QStringLiteral(
                    "Не удалось запустить службу \"MySql\".\nПопытаться запустить службу \"MySql\" ещё раз?"),
                mtConfirmation, mbYes | mbNo) != mrYes) {
            replaceInfo({QStringLiteral("Программа обнаружила что служба \"MySql\" установлена, но запустить её не "
                                        "удалось."),
                         QStringLiteral("..."), kCancelled});
            refreshStatusBar();
            return;
        }
    } else if (Ask(QStringLiteral("Установка сервера"), retry, mtConfirmation, mbYes | mbNo) != mrYes) {
        replaceInfo({QStringLiteral("Программа обнаружила что служба \"MySql\" не установлена. Попытка установить "
                                    "службу завершилась неудачей."),
                     QStringLiteral("..."), kCancelled});
        return;
    }
    if (!QFile::exists(m_server->configPath()))
        Ask(QStringLiteral("Установка сервера"),
            QStringLiteral("Не найден файл конфигурации \"my.cnf\" в каталоге \"") + m_dir +
                QStringLiteral("\"\nСоздайте его вручную из нижнего окна программы"),
            mtWarning, mbOK);
    QString error;
    if (!m_server->exists() && writeConfig() && !m_server->install(&error))
        addInfo(error);
    if (!m_server->start(&error) && !error.isEmpty())
        addInfo(error);
    startLoop(retry);
    refreshStatusBar();
}

void Tfrm_Pavrund::uninstall()
{
    if (Ask(QStringLiteral("Удаление сервера"), QStringLiteral("Удалить службу \"MySql\"?"), mtConfirmation,
            mbYes | mbNo) == mrNo)
        return;
    memInfo->clear();
    if (!m_server->exists()) {
        Ask(QStringLiteral("Удаление службы"), QStringLiteral("Служба \"MySql\" не установлена"), mtInformation, mbOK);
        return;
    }
    addInfo(QStringLiteral("Ожидайте...."));
    QString error;
    {
        BusyCursor busy;
        if (m_server->isRunning() && !m_server->stop(&error) && !error.isEmpty())
            addInfo(error);
        pause(2000);
    }
    addInfo(QStringLiteral("Удаление...."));
    if (m_server->isRunning()) {
        Ask(QStringLiteral("Удаление службы"),
            QStringLiteral("Не удалось остановить службу \"MySql\". Попробуйте из командной строки (systemctl)"),
            mtInformation, mbOK);
        return;
    }
    if (!m_server->remove(&error) && !error.isEmpty())
        addInfo(error);
    if (m_server->exists()) {
        Ask(QStringLiteral("Удаление службы"),
            QStringLiteral("Не удалось удалить службу \"MySql\". Возможно она называется по другому....?"), mtError,
            mbOK);
    } else {
        addInfo(QStringLiteral("Служба \"MySql\" удалена"));
        Ask(QStringLiteral("Удаление службы"), QStringLiteral("Служба \"MySql\" удалена"), mtInformation, mbOK, 2);
    }
    refreshStatusBar();
}

bool Tfrm_Pavrund::confirmClose()
{
    if (m_startArgument != QLatin1String("installer") || m_server->exists())
        return true;
    return Ask(QStringLiteral("Закрытие"),
               QStringLiteral("Сервер базы данных MySql не установлен.\nПри необходимости, установите вручную.\n"
                              "Закрыть программу-установщик сервера базы данных MySql?"),
               mtConfirmation, mbYes | mbNo) != mrNo;
}

void Tfrm_Pavrund::reject()
{
    if (confirmClose())
        TfrmDialog::reject();
}

} // namespace installer
