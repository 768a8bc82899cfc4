// The connection dialog, its settings and the connect loops.
#include "shared/core/apphome.h"
#include "shared/core/applog.h"
#include "shared/core/cp1251.h"
#include "shared/core/inifile.h"
#include "shared/window/aboutbox.h"
#include "shared/window/connection.h"
#include "shared/window/timedmessage.h"
#include "support/testdb.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString rawFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

} // namespace

TEST(ConnectionDialog, ArchiveDate)
{
    const struct {
        const char *name, *text;
    } cases[] = {
        {"cdr0703151230", "Дата: 07.03.15 12:30"},   {"cdr", ""}, {"cdr070315123", ""}, {"cdr07031512301", ""},
        {"a07b03c15d12e30", "Дата: 07.03.15 12:30"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ArchiveDateText(QString::fromUtf8(c.name)), QString::fromUtf8(c.text)) << c.name;
}

TEST(ConnectionDialog, DefaultsRoundTripAndTrimming)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Setting/admin.ini"));
    {
        TfrmChangeConnection dlg(ConnectionVariant::Talvora, nullptr, ini);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Соединение с базой данных"));
        EXPECT_EQ(dlg.edHost->text(), QStringLiteral("localhost"));
        EXPECT_EQ(dlg.edDbName->text(), QStringLiteral("cdr"));
        EXPECT_EQ(dlg.edUser->objectName(), QStringLiteral("edtUser"));
        EXPECT_EQ(dlg.edUser->text(), QStringLiteral("userAdmin"));
        EXPECT_EQ(dlg.edPass->text(), QString());
        EXPECT_EQ(dlg.edPort->text(), QStringLiteral("3306"));
        dlg.edHost->setText(QStringLiteral("db.local"));
        dlg.edPass->setText(QStringLiteral(" pw1 "));
        ASSERT_TRUE(dlg.writeSettings());
    }
    EXPECT_TRUE(rawFile(ini).contains(QStringLiteral("password= pw1 \r\n"))); // as typed
    EXPECT_EQ(QFile::permissions(ini) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    {
        TfrmChangeConnection dlg(ConnectionVariant::Brenvik, nullptr, ini);
        EXPECT_EQ(dlg.edHost->text(), QStringLiteral("db.local"));
        EXPECT_EQ(dlg.edPort->text(), QStringLiteral("3306"));
        EXPECT_EQ(dlg.edPass->echoMode(), QLineEdit::Password);
        dlg.edPass->setText(QStringLiteral("  pw2  "));
        dlg.edPort->setText(QStringLiteral("3310"));
        dlg.edUser->setText(QStringLiteral(" op "));
        ASSERT_TRUE(dlg.writeSettings());
        const ConnectionSettings s = dlg.enteredSettings();
        EXPECT_EQ(s.port, 3310);
        EXPECT_EQ(s.user, QStringLiteral("op"));
        EXPECT_EQ(s.password, QStringLiteral("pw2"));
    }
    EXPECT_TRUE(rawFile(ini).contains(QStringLiteral("password=pw2\r\n"))); // trimmed
    {
        SetMessageInterceptor([](const MessageRequest &) { return int(mrOk); });
        TfrmChangeConnection dlg(ConnectionVariant::Brenvik, nullptr, ini);
        dlg.edPort->setText(QStringLiteral("33x"));
        dlg.edHost->setText(QStringLiteral("other"));
        EXPECT_FALSE(dlg.writeSettings()); // nothing written
        SetMessageInterceptor({});
    }
    EXPECT_EQ(IniFile(ini).readString(QStringLiteral("CONNECT"), QStringLiteral("host")), QStringLiteral("db.local"));
}

// The administration program's boxes keep what is typed, ":", "\" and "'" included, and
// its port box shows and writes the port of admin.ini.
TEST(ConnectionDialog, TalvoraKeepsTypedTextAndEditsThePort)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("admin.ini"));
    {
        IniFile file(ini, true);
        ASSERT_TRUE(file.writeValues(QStringLiteral("CONNECT"), {{QStringLiteral("port"), QStringLiteral("3310")}}));
    }
    {
        TfrmChangeConnection dlg(ConnectionVariant::Talvora, nullptr, ini);
        dlg.show();
        ASSERT_NE(dlg.edPort, nullptr);
        EXPECT_EQ(dlg.edPort->text(), QStringLiteral("3310"));
        EXPECT_EQ(dlg.enteredSettings().port, 3310);
        for (QLineEdit *e : {dlg.edHost, dlg.edUser, dlg.edPass, dlg.edPort})
            e->clear();
        QTest::keyClicks(dlg.edHost, QStringLiteral("127.0.0.1:59741"));
        QTest::keyClicks(dlg.edUser, QStringLiteral("dom\\op"));
        QTest::keyClicks(dlg.edPass, QStringLiteral("p'a:s\\w"));
        QTest::keyClicks(dlg.edPort, QStringLiteral("3307"));
        EXPECT_EQ(dlg.edHost->text(), QStringLiteral("127.0.0.1:59741"));
        EXPECT_EQ(dlg.edUser->text(), QStringLiteral("dom\\op"));
        EXPECT_EQ(dlg.edPass->text(), QStringLiteral("p'a:s\\w"));
        ASSERT_TRUE(dlg.writeSettings());
        EXPECT_EQ(dlg.enteredSettings().port, 3307);
    }
    const IniFile after(ini);
    EXPECT_EQ(after.readString(QStringLiteral("CONNECT"), QStringLiteral("host")), QStringLiteral("127.0.0.1:59741"));
    EXPECT_EQ(after.readString(QStringLiteral("CONNECT"), QStringLiteral("port")), QStringLiteral("3307"));
    EXPECT_EQ(after.readString(QStringLiteral("CONNECT"), QStringLiteral("password")), QStringLiteral("p'a:s\\w"));
    {
        SetMessageInterceptor([](const MessageRequest &) { return int(mrOk); });
        TfrmChangeConnection dlg(ConnectionVariant::Talvora, nullptr, ini);
        dlg.edPort->setText(QStringLiteral("0"));
        EXPECT_FALSE(dlg.writeSettings());
        SetMessageInterceptor({});
    }
    EXPECT_EQ(IniFile(ini).readString(QStringLiteral("CONNECT"), QStringLiteral("port")), QStringLiteral("3307"));
}

// The collector's own account ([COLLECTOR], made by the installation) is the one its
// dialog shows and changes; the administration program's account in [CONNECT] stays.
TEST(ConnectionDialog, CollectorShowsAndWritesItsOwnAccount)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("admin.ini"));
    {
        IniFile file(ini, true);
        ASSERT_TRUE(file.writeValues(QStringLiteral("CONNECT"), {{QStringLiteral("host"), QStringLiteral("db.local")},
                                                                 {QStringLiteral("user"), QStringLiteral("userAdmin")},
                                                                 {QStringLiteral("password"), QStringLiteral("a1")}}));
        ASSERT_TRUE(
            file.writeValues(CollectorAccountSection(), {{QStringLiteral("user"), QStringLiteral("userCollector")},
                                                         {QStringLiteral("password"), QStringLiteral("c1")}}));
    }
    {
        TfrmChangeConnection dlg(ConnectionVariant::Talvora, nullptr, ini);
        EXPECT_EQ(dlg.edUser->text(), QStringLiteral("userAdmin"));
    }
    {
        TfrmChangeConnection dlg(ConnectionVariant::Brenvik, nullptr, ini);
        EXPECT_EQ(dlg.edUser->text(), QStringLiteral("userCollector"));
        EXPECT_EQ(dlg.edPass->text(), QStringLiteral("c1"));
        dlg.edHost->setText(QStringLiteral("db2.local"));
        dlg.edPass->setText(QStringLiteral("c2"));
        ASSERT_TRUE(dlg.writeSettings());
    }
    const IniFile after(ini);
    EXPECT_EQ(after.readString(QStringLiteral("CONNECT"), QStringLiteral("host")), QStringLiteral("db2.local"));
    EXPECT_EQ(after.readString(QStringLiteral("CONNECT"), QStringLiteral("user")), QStringLiteral("userAdmin"));
    EXPECT_EQ(after.readString(QStringLiteral("CONNECT"), QStringLiteral("password")), QStringLiteral("a1"));
    EXPECT_EQ(after.readString(CollectorAccountSection(), QStringLiteral("password")), QStringLiteral("c2"));
}

TEST(ConnectionDialog, HostAndDatabaseWrittenBackAtTheEnd)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("admin.ini"));
    {
        IniFile file(ini, true);
        file.writeValues(QStringLiteral("CONNECT"), {{QStringLiteral("user"), QStringLiteral("op")},
                                                     {QStringLiteral("password"), QStringLiteral("pw")}});
    }
    const LogFile log(dir.filePath(QStringLiteral("error.log")));
    ConnectionSettings worked;
    worked.host = QStringLiteral("db2");
    worked.database = QStringLiteral("cdr0703151230");
    worked.password = QStringLiteral("other");
    SaveConnectionAtEnd(worked, ini, log);
    const IniFile after(ini);
    EXPECT_EQ(after.readString(QStringLiteral("CONNECT"), QStringLiteral("host")), QStringLiteral("db2"));
    EXPECT_EQ(after.readString(QStringLiteral("CONNECT"), QStringLiteral("db")), QStringLiteral("cdr0703151230"));
    EXPECT_EQ(after.readString(QStringLiteral("CONNECT"), QStringLiteral("user")), QStringLiteral("op"));
    EXPECT_EQ(after.readString(QStringLiteral("CONNECT"), QStringLiteral("password")), QStringLiteral("pw"));
    EXPECT_FALSE(QFile::exists(log.path()));

    // A settings folder that cannot be made: logged, nothing raised.
    QFile blocker(dir.filePath(QStringLiteral("Setting")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SaveConnectionAtEnd(worked, dir.filePath(QStringLiteral("Setting/admin.ini")), log);
    EXPECT_TRUE(cp1251::decode(rawFile(log.path()).toLatin1())
                    .contains(", Ошибка сохранения настроек dataModule finalization: "))
        << rawFile(log.path()).toStdString();
}

TEST(ConnectionDialog, DatabaseListSelectsAndShowsArchiveDate)
{
    QTemporaryDir dir;
    TfrmChangeConnection dlg(ConnectionVariant::Talvora, nullptr, dir.filePath(QStringLiteral("admin.ini")));
    dlg.lbBases->addItems({QStringLiteral("cdr"), QStringLiteral("cdr0703151230")});
    dlg.show();
    dlg.selectBase(); // nothing selected: nothing happens
    EXPECT_EQ(dlg.edDbName->text(), QStringLiteral("cdr"));
    const QRect second = dlg.lbBases->visualItemRect(dlg.lbBases->item(1));
    QTest::mouseClick(dlg.lbBases->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_EQ(dlg.pnlCtrl->text(), QStringLiteral("Дата: 07.03.15 12:30"));
    QTest::mouseDClick(dlg.lbBases->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_EQ(dlg.edDbName->text(), QStringLiteral("cdr0703151230"));
    const QRect first = dlg.lbBases->visualItemRect(dlg.lbBases->item(0));
    QTest::mouseClick(dlg.lbBases->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    EXPECT_EQ(dlg.pnlCtrl->text(), QString());
}

TEST(AboutBox, VersionLine)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(AboutVersionLine(AboutVariant::Talvora, QStringLiteral("1.0.0.0"), when),
              QStringLiteral("Версия программы: 1.0.0.0 от: 05.03.2024 14:07:09"));
    EXPECT_EQ(AboutVersionLine(AboutVariant::Brenvik, QStringLiteral("1.2.3.4"), when),
              QStringLiteral("Версия: 1.2.3.4 от 05.03.2024 14:07:09"));
    EXPECT_EQ(AboutVersionLine(AboutVariant::Pavrund, QStringLiteral("1.0.0.0"), QDateTime()),
              QStringLiteral("Версия программы: 1.0.0.0"));
    TfrmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
    EXPECT_TRUE(about.lblVersion->text().startsWith(QStringLiteral("Версия программы: ")));
}

// The loops against the test server: admin.ini in a temporary program folder.
class ConnectLoops : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TestDatabase::available())
            GTEST_SKIP() << "no test database server";
        calls = std::make_unique<TestDatabase>(QStringLiteral("loops"));
        apphome::set(home.path());
        writeSettings(false);
    }
    void writeSettings(bool reachable)
    {
        const ConnectionSettings server = TestDatabase::serverSettings();
        IniFile ini(ConnectionSettingsPath(), true);
        ini.writeValues(QStringLiteral("CONNECT"),
                        {{QStringLiteral("host"), server.host},
                         {QStringLiteral("port"), QString::number(reachable ? server.port : 1)},
                         {QStringLiteral("db"), calls->name()},
                         {QStringLiteral("user"), server.user},
                         {QStringLiteral("password"), server.password}});
    }
    QStringList logLines() const
    {
        QFile f(home.filePath(QStringLiteral("error.log")));
        return f.open(QIODevice::ReadOnly)
                   ? cp1251::decode(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
                   : QStringList();
    }
    QTemporaryDir home;
    std::unique_ptr<TestDatabase> calls;
    QStringList events;
};

TEST_F(ConnectLoops, TalvoraStartFailureShowsMessageThenDialog)
{
    Database db(LogFile(home.filePath(QStringLiteral("error.log"))));
    ConnectHooks hooks;
    hooks.ctrlHeld = [] { return false; };
    hooks.message = [&](const QString &text) {
        events << QStringLiteral("message:") + text.section(QStringLiteral("\r\n"), 0, 0);
    };
    int dialogs = 0;
    hooks.showDialog = [&] {
        events << QStringLiteral("dialog");
        if (++dialogs == 1) { // OK with reachable settings
            writeSettings(true);
            return true;
        }
        return false;
    };
    EXPECT_TRUE(ConnectAtStartTalvora(db, hooks));
    EXPECT_TRUE(db.isConnected());
    EXPECT_EQ(events, (QStringList{QStringLiteral("message:Не удалось подключиться к серверу. Сервер MYSQL не найден "),
                                   QStringLiteral("dialog")}));
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines()[0].contains(QStringLiteral(", Ошибка № 121 ")));

    // Cancel at the dialog ends the start
    writeSettings(false);
    Database db2(LogFile(home.filePath(QStringLiteral("error.log"))));
    EXPECT_FALSE(ConnectAtStartTalvora(db2, hooks));
    EXPECT_FALSE(db2.isConnected());
}

TEST_F(ConnectLoops, CtrlAtStartOpensTheDialogBeforeConnecting)
{
    Database db(LogFile(home.filePath(QStringLiteral("error.log"))));
    int ctrl = 0;
    ConnectHooks hooks;
    hooks.ctrlHeld = [&] { return ++ctrl == 1; };
    hooks.showDialog = [&] {
        events << QStringLiteral("dialog");
        writeSettings(true);
        return true;
    };
    hooks.message = [&](const QString &) { events << QStringLiteral("message"); };
    EXPECT_TRUE(ConnectAtStartTalvora(db, hooks));
    EXPECT_EQ(events, QStringList{QStringLiteral("dialog")});
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(ConnectLoops, TalvoraReconnectAndRelogin)
{
    writeSettings(true);
    Database db(LogFile(home.filePath(QStringLiteral("error.log"))));
    ASSERT_TRUE(db.connect(TestDatabase::serverSettings()));
    ConnectHooks hooks;
    hooks.showDialog = [] { return false; };
    EXPECT_FALSE(ReconnectTalvora(db, hooks)); // Cancel: nothing changed
    EXPECT_TRUE(db.isConnected());

    int dialogs = 0, logins = 0;
    QList<MessageRequest> boxes;
    SetMessageInterceptor([&](const MessageRequest &r) {
        boxes << r;
        return int(r.caption == QStringLiteral("Авторизация") ? mrNo : mrOk);
    });
    hooks.showDialog = [&] {
        writeSettings(++dialogs > 1); // the first attempt fails, the second connects
        return true;
    };
    hooks.login = [&] { return ++logins == 2; }; // the first login fails
    hooks.reloadCallList = [&] { events << QStringLiteral("reload"); };
    hooks.clearUser = [&] { events << QStringLiteral("clearUser"); };
    EXPECT_TRUE(ReconnectTalvora(db, hooks));
    SetMessageInterceptor({});
    EXPECT_TRUE(db.isConnected());
    EXPECT_EQ(events, (QStringList{QStringLiteral("clearUser"), QStringLiteral("reload")}));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Чтение настроек подключения"));
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("\r\nОшибка подключения к \"") + calls->name() +
                                         QStringLiteral("\"\r\n")));
    EXPECT_EQ(boxes[0].seconds, 5);
    EXPECT_EQ(boxes[1].text, QStringLiteral("\r\n Перерегистрация не выполнена. Закрыть программу "));
    EXPECT_TRUE(logLines().value(0).contains(QStringLiteral(", Ошибка подключения ")));
}

TEST_F(ConnectLoops, BrenvikFirstConnectWaitsOnlyAfterBoot)
{
    const ConnectionSettings server = TestDatabase::serverSettings();
    const struct {
        qint64 uptime;
        int delay;
        int expectedWait;
    } cases[] = {{100000, 10, 10000}, {250000, 10, -1}, {100000, 0, -1}};
    for (const auto &c : cases) {
        Database db(LogFile(home.filePath(QStringLiteral("smdr.log"))));
        int waited = -1;
        ConnectHooks hooks;
        hooks.uptimeMs = [&] { return c.uptime; };
        hooks.delay = [&](int ms) { waited = ms; };
        EXPECT_TRUE(FirstConnectBrenvik(db, server, c.delay, hooks));
        EXPECT_EQ(waited, c.expectedWait);
    }
    Database db(LogFile(home.filePath(QStringLiteral("smdr.log"))));
    ConnectionSettings bad = server;
    bad.port = 1;
    bad.socket.clear();
    ConnectHooks hooks;
    hooks.uptimeMs = [] { return qint64(10000000); };
    hooks.message = [&](const QString &t) { events << t.section(QStringLiteral("\r\n"), 0, 0); };
    hooks.balloon = [&](const QString &, bool error) {
        events << (error ? QStringLiteral("balloon error") : QStringLiteral("balloon"));
    };
    EXPECT_FALSE(FirstConnectBrenvik(db, bad, 10, hooks));
    EXPECT_EQ(events, (QStringList{QStringLiteral("Не удалось подключиться к серверу MYSQL."),
                                   QStringLiteral("balloon error")}));
    EXPECT_EQ(BrenvikConnectOutcome(true, QStringLiteral("cdr")),
              QStringLiteral("Data Base \"cdr\" Подключение выполнено."));

    // the check: failure, dialog with good values, success
    events.clear();
    hooks.showDialog = [&] {
        events << QStringLiteral("dialog");
        return true;
    };
    int tries = 0;
    ConnectionSettings vars = bad;
    hooks.showDialog = [&] {
        events << QStringLiteral("dialog");
        vars = server;
        return ++tries < 3;
    };
    EXPECT_TRUE(CheckConnectionBrenvik(db, vars, hooks));
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("balloon error"), QStringLiteral("dialog"), QStringLiteral("balloon")}));
}
