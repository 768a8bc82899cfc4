// The installer window over a stand-in server: the information box, the configuration
// toggle, the install and uninstall steps with their boxes, and the closing question.
#include "installer/core/serverconfig.h"
#include "installer/window/tfrm_pavrund.h"
#include "support/messagerecorder.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace installer {

namespace {

// A server whose answers the test sets; it records what the window asked of it.
struct FakeServer : ServerControl {
    bool installed = false;
    bool running = false;
    bool startWorks = true;
    bool installWorks = true;
    int starts = 0;
    int removes = 0;
    QStringList written;
    QString dir;

    QString serviceName() const override { return QStringLiteral("mariadb"); }
    QString programDir() const override { return dir; }
    QString configPath() const override { return dir + QStringLiteral("my.cnf"); }
    bool writeConfig(const QString &text, QString *) override
    {
        written << text;
        return true;
    }
    bool exists() override { return installed; }
    platform::ServiceState state() override
    {
        return !installed && !running ? platform::ServiceUnknown
               : running              ? platform::ServiceRunning
                                      : platform::ServiceStopped;
    }
    bool install(QString *error) override
    {
        if (!installWorks) {
            *error = QStringLiteral("install failed");
            return false;
        }
        installed = true;
        return true;
    }
    bool start(QString *error) override
    {
        ++starts;
        running = startWorks;
        if (!startWorks)
            *error = QStringLiteral("start failed");
        return startWorks;
    }
    bool stop(QString *) override
    {
        running = false;
        return true;
    }
    bool remove(QString *) override
    {
        ++removes;
        installed = running = false;
        return true;
    }
    ConnectionSettings rootConnection() const override { return {}; }
    QString dataDir() override { return installed ? dir + QStringLiteral("data/") : QString(); }
};

// The window over a fake server (the one it makes for either kind).
struct Fixture {
    explicit Fixture(const QString &startArgument = QString(), const QString &folder = QString())
    {
        fake->dir = folder.isEmpty() ? tmp.path() + QLatin1Char('/') : folder;
        FakeServer *f = fake;
        window = std::make_unique<Tfrm_Pavrund>(fake->dir, startArgument, [f](bool) {
            auto s = std::make_unique<FakeServer>(*f);
            return s;
        });
        window->setPausesEnabled(false);
        window->setDatabaseOfferEnabled(false);
        server = static_cast<FakeServer *>(&window->server());
    }
    ~Fixture() { delete fake; }
    Fixture(const Fixture &) = delete;
    Fixture &operator=(const Fixture &) = delete;

    QTemporaryDir tmp;
    FakeServer *fake = new FakeServer;
    std::unique_ptr<Tfrm_Pavrund> window;
    FakeServer *server = nullptr;
};

QStringList Captions(const MessageRecorder &rec)
{
    QStringList list;
    for (const MessageRequest &r : rec.shown)
        list << r.caption;
    return list;
}

bool Shown(const MessageRecorder &rec, const QString &text)
{
    for (const MessageRequest &r : rec.shown)
        if (r.text.contains(text))
            return true;
    return false;
}

} // namespace

TEST(PavrundWindowTest, InformationBoxByServiceAndStartArgument)
{
    const struct {
        const char *argument;
        bool installed;
        bool running;
        const char *expected;
    } cases[] = {
        {"", true, true, "Служба \"MySql\" работает."},
        {"", true, false, "Нажмите кнопку \"Установить\" для запуска службы."},
        {"", false, false, "Служба базы данных \"MySql\" не обнаружена!"},
        {"installer", false, false, "Для работы программы необходимо установить службу-сервер базы данных"},
    };
    for (const auto &c : cases) {
        QTemporaryDir tmp;
        FakeServer base;
        base.dir = tmp.path() + QLatin1Char('/');
        base.installed = c.installed;
        base.running = c.running;
        Tfrm_Pavrund w(base.dir, QString::fromLatin1(c.argument),
                       [&](bool) { return std::make_unique<FakeServer>(base); });
        EXPECT_TRUE(w.memInfo->toPlainText().contains(QString::fromUtf8(c.expected)))
            << c.expected << " in " << w.memInfo->toPlainText().toStdString();
        EXPECT_TRUE(
            w.windowTitle().startsWith(QStringLiteral("Программа установки/удаления сервера базы данных MySql")));
    }
}

// The window opens on the server installed for its folder and tells its state: a running
// private server is shown running, not as a missing system service (the tests run as
// root, who would otherwise get the system's service).
TEST(PavrundWindowTest, OpensOnTheInstalledServer)
{
    const struct {
        const char *what;
        bool privateInstalled, privateRunning, systemInstalled;
        bool opensPrivate;
        const char *expected;
    } cases[] = {
        {"private running", true, true, false, true, "Служба \"MySql\" работает."},
        {"private stopped", true, false, false, true, "Служба \"MySql\" НЕ работает."},
        {"private running beside the system's", true, true, true, true, "Служба \"MySql\" работает."},
        {"system only", false, false, true, false, "Служба \"MySql\" сейчас установлена."},
    };
    for (const auto &c : cases) {
        QTemporaryDir tmp;
        FakeServer privateServer, systemService;
        privateServer.dir = systemService.dir = tmp.path() + QLatin1Char('/');
        privateServer.installed = c.privateInstalled;
        privateServer.running = c.privateRunning;
        systemService.installed = c.systemInstalled;
        Tfrm_Pavrund w(privateServer.dir, QString(), [&](bool isPrivate) {
            return std::make_unique<FakeServer>(isPrivate ? privateServer : systemService);
        });
        EXPECT_EQ(w.rb_private->isChecked(), c.opensPrivate) << c.what;
        EXPECT_EQ(w.rb_system->isChecked(), !c.opensPrivate) << c.what;
        const QString info = w.memInfo->toPlainText();
        EXPECT_TRUE(info.contains(QString::fromUtf8(c.expected))) << c.what << ": " << info.toStdString();
        EXPECT_FALSE(info.contains(QStringLiteral("не обнаружена"))) << c.what;
    }
    // Russian buttons.
    QTemporaryDir tmp;
    Tfrm_Pavrund w(tmp.path(), QString(), [&](bool) { return std::make_unique<FakeServer>(); });
    EXPECT_EQ(w.btnInstall->text(), QStringLiteral("Установить"));
    EXPECT_EQ(w.btnDelete->text(), QStringLiteral("Удалить"));
    EXPECT_EQ(w.btn_close->text(), QStringLiteral("Закрыть"));
}

TEST(PavrundWindowTest, ConfigurationToggleAndCopy)
{
    Fixture f;
    f.window->show();
    EXPECT_EQ(f.window->height(), 274);
    EXPECT_FALSE(f.window->pnl_bottom->isVisible());
    f.window->btn_config->click();
    EXPECT_EQ(f.window->height(), 580);
    EXPECT_TRUE(f.window->pnl_bottom->isVisible());
    EXPECT_TRUE(f.window->memoScript->toPlainText().contains(QStringLiteral("datadir=\"") + f.fake->dir +
                                                             QStringLiteral("data/\"")));
    MessageRecorder rec(mrOk);
    f.window->btnCopy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), f.window->memoScript->toPlainText());
    EXPECT_EQ(rec.lastText().trimmed(), QStringLiteral("Готово"));
    f.window->btn_config->click();
    EXPECT_EQ(f.window->height(), 274);
}

// Install on a machine without the service: the user's text is written, the service
// installed and started, and the "работает" box shown.
TEST(PavrundWindowTest, InstallWritesTheEditedTextAndStarts)
{
    Fixture f;
    f.window->memoScript->setPlainText(f.window->memoScript->toPlainText() + QStringLiteral("\nwait_timeout=600"));
    MessageRecorder rec(mrYes);
    f.window->install();
    ASSERT_FALSE(f.server->written.isEmpty());
    EXPECT_TRUE(f.server->written.last().endsWith(QLatin1String("wait_timeout=600")));
    EXPECT_TRUE(f.server->installed);
    EXPECT_TRUE(f.server->running);
    ASSERT_GE(rec.shown.size(), 2);
    EXPECT_EQ(rec.shown.first().caption, QStringLiteral("Установка сервера базы данных"));
    EXPECT_EQ(rec.shown.first().seconds, 20);
    EXPECT_EQ(rec.lastText().trimmed(), QStringLiteral("Служба \"MySql\" работает"));
    EXPECT_EQ(rec.shown.last().seconds, 2);
    EXPECT_TRUE(f.window->memInfo->toPlainText().contains(QStringLiteral("Проверка....")));
    EXPECT_TRUE(f.window->statusBar->currentMessage().startsWith(QStringLiteral("Папка сервера: ")));
}

TEST(PavrundWindowTest, CyrillicFolderWarnsAndNoEnds)
{
    QTemporaryDir tmp;
    Fixture f(QString(), tmp.path() + QStringLiteral("/АТС/"));
    QList<MessageRequest> shown;
    SetMessageInterceptor([&](const MessageRequest &r) {
        shown << r;
        return r.caption == QStringLiteral("Предостережение!") ? mrNo : mrYes;
    });
    f.window->install();
    SetMessageInterceptor({});
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(1).caption, QStringLiteral("Предостережение!"));
    EXPECT_EQ(shown.at(1).seconds, 25);
    EXPECT_FALSE(f.server->installed);
    EXPECT_TRUE(f.server->written.isEmpty());
}

// A box that runs out of time answers Cancel: the first question then ends the action,
// the Cyrillic warning does not.
TEST(PavrundWindowTest, ExpiredQuestions)
{
    Fixture f;
    MessageRecorder rec(mrCancel);
    f.window->install();
    EXPECT_EQ(rec.shown.size(), 1);
    EXPECT_FALSE(f.server->installed);
}

TEST(PavrundWindowTest, StartFailsAndRetryIsRefused)
{
    Fixture f;
    f.server->startWorks = false;
    QList<MessageRequest> shown;
    SetMessageInterceptor([&](const MessageRequest &r) {
        shown << r;
        return r.text.contains(QStringLiteral("ещё раз")) ? mrNo : mrYes;
    });
    f.window->install();
    SetMessageInterceptor({});
    EXPECT_TRUE(f.window->memInfo->toPlainText().contains(QStringLiteral("Операции отменены...")));
    EXPECT_TRUE(f.window->memInfo->toPlainText().contains(QStringLiteral("но запустить её не удалось")));
    EXPECT_FALSE(f.server->running);
}

TEST(PavrundWindowTest, RetryStartsAgainUntilItRuns)
{
    Fixture f;
    f.server->installed = true;
    f.server->startWorks = false;
    int retries = 0;
    SetMessageInterceptor([&](const MessageRequest &r) {
        if (r.text.contains(QStringLiteral("ещё раз")) && ++retries == 2)
            f.server->startWorks = true;
        return r.buttons == mbOK ? mrOk : mrYes;
    });
    f.window->install();
    SetMessageInterceptor({});
    EXPECT_EQ(retries, 2);
    EXPECT_TRUE(f.server->running);
    EXPECT_GE(f.server->starts, 3);
    EXPECT_TRUE(f.window->memInfo->toPlainText().contains(QStringLiteral("Служба \"MySql\" работает")));
}

TEST(PavrundWindowTest, Uninstall)
{
    {
        Fixture f;
        f.server->installed = f.server->running = true;
        MessageRecorder rec(mrYes);
        f.window->uninstall();
        EXPECT_EQ(f.server->removes, 1);
        EXPECT_EQ(Captions(rec), (QStringList{QStringLiteral("Удаление сервера"), QStringLiteral("Удаление службы")}));
        EXPECT_EQ(rec.lastText().trimmed(), QStringLiteral("Служба \"MySql\" удалена"));
    }
    {
        Fixture f;
        MessageRecorder rec(mrYes);
        f.window->uninstall();
        EXPECT_TRUE(Shown(rec, QStringLiteral("Служба \"MySql\" не установлена")));
        EXPECT_EQ(f.server->removes, 0);
    }
    {
        Fixture f;
        f.server->installed = true;
        MessageRecorder rec(mrNo);
        f.window->uninstall();
        EXPECT_EQ(rec.shown.size(), 1);
        EXPECT_EQ(f.server->removes, 0);
    }
}

// Started by a product installer, the window asks before closing while the service is missing.
TEST(PavrundWindowTest, ClosingQuestionWithInstaller)
{
    {
        Fixture f(QStringLiteral("installer"));
        f.window->show();
        MessageRecorder rec(mrNo);
        f.window->btn_close->click();
        EXPECT_TRUE(f.window->isVisible());
        ASSERT_EQ(rec.shown.size(), 1);
        EXPECT_EQ(rec.shown.first().caption, QStringLiteral("Закрытие"));
        rec.answer = mrYes;
        f.window->btn_close->click();
        EXPECT_FALSE(f.window->isVisible());
    }
    for (const bool installer : {false, true}) {
        Fixture f(installer ? QStringLiteral("installer") : QString());
        f.server->installed = installer; // with the service there, no question either
        MessageRecorder rec(mrNo);
        EXPECT_TRUE(f.window->confirmClose());
        EXPECT_TRUE(rec.shown.isEmpty());
    }
}

// The window over a real private server in a temporary folder: installed, started, the
// call database offered and made, its administrator's password shown once; removed again.
TEST(PavrundWindowTest, PrivateServerWithTheCallDatabase)
{
    if (QStandardPaths::findExecutable(QStringLiteral("mariadbd")).isEmpty())
        GTEST_SKIP() << "mariadbd is not installed";
    QTemporaryDir tmp(QStringLiteral("/tmp/pvw-XXXXXX"));
    const QString dir = tmp.path() + QLatin1Char('/');
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();

    Tfrm_Pavrund w(dir, QStringLiteral("installer"), [dir](bool) { return std::make_unique<PrivateServer>(dir); });
    w.setPausesEnabled(false);
    w.memoScript->setPlainText(WithPort(w.memoScript->toPlainText(), port));
    MessageRecorder rec(mrYes);
    w.install();
    EXPECT_TRUE(w.server().isRunning());
    EXPECT_TRUE(Shown(rec, QStringLiteral("Создать базу данных \"cdr\"")));
    ASSERT_TRUE(Shown(rec, QStringLiteral("Администратор: Admin, пароль: ")));
    EXPECT_TRUE(QDir(dir + QStringLiteral("data/cdr")).exists());
    EXPECT_TRUE(w.memInfo->toPlainText().contains(QStringLiteral("Закройте программу-установщик")));
    EXPECT_TRUE(w.statusBar->currentMessage().contains(dir));

    rec.shown.clear();
    w.uninstall();
    EXPECT_FALSE(w.server().exists());
    EXPECT_EQ(w.server().state(), platform::ServiceUnknown);
    EXPECT_TRUE(QDir(dir + QStringLiteral("data/cdr")).exists());
    PrivateServer(dir).stop(nullptr);
}

} // namespace installer
