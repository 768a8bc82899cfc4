// The window "Управление базой данных, архивация" against a stand-in archive server:
// the server's key asked once and kept, a refused login, the connection test and the
// list it brings, the dates of full archives, the
// questions before the commands, the refused restore, remote.log, the pop-up menus and
// the firewall items with a made-up system.
#include "../core/fakearcserver.h"
#include "administration/archive/core/arcclient.h"
#include "administration/archive/core/arcconnection.h"
#include "administration/archive/window/arcclientwindow.h"
#include "shared/core/apphome.h"
#include "shared/core/cp1251.h"
#include "shared/core/inifile.h"
#include "shared/core/sysutils.h"
#include "support/messagerecorder.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace archive {

namespace {

const QString kFullName = QStringLiteral("cdr_0703151230.zip");

class ArcClientWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousHome = GetAppDir();
        apphome::set(m_home.path());
        ASSERT_EQ(StoreArcServerKey(SettingsFilePath(QStringLiteral("admin.ini")), kFakeServerKey), QString());
    }
    void TearDown() override { apphome::set(m_previousHome); }

    // The window connected to the stand-in server, which answers the connection test
    // with "ok" and the list command that follows with `list`.
    void connectWith(TForm_ArcClient &w, const QByteArray &list)
    {
        w.server()->setText(QStringLiteral("127.0.0.1"));
        w.setServerPort(server.port());
        w.btnConnectClick();
        ASSERT_TRUE(server.waitForReceived(1));
        EXPECT_EQ(server.received[0], (ArcMessage{cmdTest, cp1251::encode(QStringLiteral("Тест соединения."))}));
        server.reply(rplConnected, "ok");
        ASSERT_TRUE(server.waitForReceived(2));
        EXPECT_EQ(server.received[1], (ArcMessage{cmdListArchives, {}}));
        server.reply(cmdListArchives, list);
        ASSERT_TRUE(QTest::qWaitFor([&] { return logText(w).contains(QStringLiteral("Найдено архивов")); }, 5000));
        server.received.clear();
    }
    static QString logText(const TForm_ArcClient &w) { return w.messageLog()->toPlainText(); }
    static QStringList rows(const TForm_ArcClient &w)
    {
        QStringList out;
        for (int i = 0; i < w.archiveList()->topLevelItemCount(); ++i)
            out << w.archiveList()->topLevelItem(i)->text(0);
        return out;
    }
    static void clickRow(TForm_ArcClient &w, int row)
    {
        QTreeWidget *list = w.archiveList();
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    QString remoteLog() const
    {
        QFile f(m_home.path() + QStringLiteral("/remote.log"));
        return f.open(QIODevice::ReadOnly) ? cp1251::decode(f.readAll()) : QString();
    }

    QTemporaryDir m_home;
    QString m_previousHome;
    FakeArcServer server;
};

} // namespace

TEST_F(ArcClientWindow, ConnectingTestsTheLinkFillsTheListAndShowsTheDatesOfFullArchives)
{
    {
        IniFile ini(SettingsFilePath(QStringLiteral("admin.ini")), true);
        ASSERT_TRUE(ini.writeString(QStringLiteral("CONNECT"), QStringLiteral("host"), QStringLiteral("db-host")));
    }
    MessageRecorder boxes;
    TForm_ArcClient w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Управление базой данных, архивация"));
    EXPECT_EQ(w.server()->text(), QStringLiteral("db-host"));
    w.show();
    connectWith(w, "0002cdr_0703151230.zip;cdr.sql;");
    EXPECT_EQ(rows(w), (QStringList{kFullName, QStringLiteral("cdr.sql")}));
    const QStringList lines = logText(w).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << logText(w).toStdString();
    const QStringList expected{QStringLiteral("Подключение..."), QStringLiteral("Подключение выполнено успешно. ok"),
                               QStringLiteral("Найдено архивов: 2")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].mid(8), QStringLiteral(" : ") + expected[i]);
        EXPECT_TRUE(QTime::fromString(lines[i].left(8), QStringLiteral("hh:mm:ss")).isValid());
    }
    // remote.log: the same texts without the time, one per line.
    EXPECT_EQ(remoteLog(), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    // A full archive's row shows its date; another name clears the line.
    clickRow(w, 0);
    EXPECT_EQ(w.statusLine()->text(), QStringLiteral(" Дата создания архива: \"07.03.15  12 часов 30 минут\""));
    clickRow(w, 1);
    EXPECT_EQ(w.statusLine()->text(), QString());
    QTest::keyClick(w.archiveList(), Qt::Key_Up);
    EXPECT_EQ(w.statusLine()->text(), QStringLiteral(" Дата создания архива: \"07.03.15  12 часов 30 минут\""));

    // A second "Подключение" keeps the connection and says so.
    w.btnConnectClick();
    EXPECT_EQ(w.statusLine()->text(), QStringLiteral(" Подключение уже выполнено"));
    QTest::qWait(50);
    EXPECT_EQ(server.accepted(), 1);

    // A new list replaces the rows in the server's order; the title sorts them,
    // ascending and descending in turn.
    server.reply(cmdListArchives, "0003b.zip;a.zip;c.zip;");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(w).size() == 3; }, 5000));
    EXPECT_EQ(rows(w), (QStringList{"b.zip", "a.zip", "c.zip"}));
    EXPECT_EQ(w.statusLine()->text(), QString()); // the selected row is gone, and its date
    emit w.archiveList()->header()->sectionClicked(0);
    EXPECT_EQ(rows(w), (QStringList{"a.zip", "b.zip", "c.zip"}));
    emit w.archiveList()->header()->sectionClicked(0);
    EXPECT_EQ(rows(w), (QStringList{"c.zip", "b.zip", "a.zip"}));

    // No list: the rows go, the server's text is logged.
    server.reply(cmdListArchives, QByteArray(1, char(0xA6)) + cp1251::encode(QStringLiteral("Архивы не найдены")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(w).isEmpty(); }, 5000));
    EXPECT_TRUE(logText(w).endsWith(QStringLiteral(" : \u00A6Архивы не найдены")));
    EXPECT_TRUE(remoteLog().endsWith(QStringLiteral("\r\n\r\n\u00A6Архивы не найдены\r\n")));
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(server.received.isEmpty());

    // Closing the window closes the connection.
    w.close();
    EXPECT_TRUE(server.waitForClientGone());
}

TEST_F(ArcClientWindow, CommandsAskFirstAndOnlyYesSends)
{
    const QByteArray user = cp1251::encode(GetUserNameText());
    struct Case {
        const char *item; // a menu item, or the button
        int row;          // the selected row (-1: none)
        int answer;
        QString question; // empty: none asked
        QList<ArcMessage> sent;
    } cases[] = {
        {"N_delArc",
         1,
         mrYes,
         QStringLiteral("Вы действительно хотите удалить архив \"cdr.sql\"?"),
         {{cmdDeleteArchive, "cdr.sql"}, {cmdListArchives, {}}}},
        {"P_delArc", 1, mrNo, QStringLiteral("Вы действительно хотите удалить архив \"cdr.sql\"?"), {}},
        {"N_restoreArc",
         0,
         mrYes,
         QStringLiteral("Вы действительно хотите восстановить базу из архива \"cdr_0703151230.zip\"?\r\n"
                        "дата создания архива \"07.03.15  12 часов 30 минут\""),
         {{cmdRestore, "cdr_0703151230.zip"}}},
        {"N_restoreArc",
         0,
         mrNo,
         QStringLiteral("Вы действительно хотите восстановить базу из архива "
                        "\"cdr_0703151230.zip\"?\r\nдата создания архива \"07.03.15  12 "
                        "часов 30 минут\""),
         {}},
        {"N_shutdown",
         -1,
         mrYes,
         QStringLiteral("Вы действительно хотите выключить удалённый компьютер?"),
         {{cmdShutdown, user}}},
        {"N_reboot", -1, mrNo, QStringLiteral("Вы действительно хотите перезагрузить удалённый компьютер?"), {}},
        {"btnMakeArc",
         -1,
         mrYes,
         QStringLiteral("Вы действительно хотите выполнить архивацию базы данных?"),
         {{cmdMakeArchive, {}}}},
        {"N_closeServer",
         -1,
         mrYes,
         QStringLiteral("Вы действительно хотите завершить работу программы архивации на компьютере \"127.0.0.1\" "
                        "?\r\nВозможность архивации базы будет недоступна!"),
         {{cmdCloseServer, {}}}},
        // Without a question.
        {"P_sizeArc", 0, mrNo, {}, {{cmdArchiveSize, "cdr_0703151230.zip"}}},
        {"N_statusMySql", -1, mrNo, {}, {{cmdMySqlStatus, user}}},
        {"btnListArc", -1, mrNo, {}, {{cmdListArchives, {}}}},
        // An archive command without a selected row does nothing.
        {"N_delArc", -1, mrYes, {}, {}},
    };
    MessageRecorder boxes;
    TForm_ArcClient w;
    w.show();
    connectWith(w, "0002cdr_0703151230.zip;cdr.sql;");
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, row %2, answer %3").arg(c.item).arg(c.row).arg(c.answer).toStdString());
        w.archiveList()->clearSelection();
        if (c.row >= 0)
            w.archiveList()->topLevelItem(c.row)->setSelected(true);
        boxes.shown.clear();
        boxes.answer = c.answer;
        server.received.clear();
        w.statusLine()->setText(QStringLiteral("старое"));
        const QString item = QString::fromLatin1(c.item);
        if (item == QLatin1String("btnMakeArc"))
            w.makeArcButton()->click();
        else if (item == QLatin1String("btnListArc"))
            w.listArcButton()->click();
        else
            w.action(item)->trigger();
        if (c.question.isEmpty()) {
            EXPECT_TRUE(boxes.shown.isEmpty());
        } else {
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.shown[0].text.trimmed(), c.question);
            EXPECT_EQ(boxes.shown[0].kind, mtConfirmation);
            EXPECT_EQ(boxes.shown[0].buttons, unsigned(mbYes | mbNo));
        }
        if (!c.sent.isEmpty()) {
            ASSERT_TRUE(server.waitForReceived(c.sent.size()));
        }
        QTest::qWait(30);
        EXPECT_EQ(server.received, c.sent);
        if (item.startsWith(QLatin1String("btn"))) {
            EXPECT_EQ(w.statusLine()->text(), QString()); // the buttons clear the status line first
        }
    }
}

TEST_F(ArcClientWindow, RestoreIsRefusedForAnythingButAFullArchive)
{
    MessageRecorder boxes;
    TForm_ArcClient w;
    w.show();
    connectWith(w, "0003cdr_0703151230.zip;cdr.sql;cdr_0703151230.zip.bak;");
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        boxes.shown.clear();
        w.archiveList()->clearSelection();
        w.archiveList()->topLevelItem(row)->setSelected(true);
        w.action(QStringLiteral("P_restoreArc"))->trigger();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Из этого архива восстанавливать нельзя.\r\n"
                                                      "Маска имени полного архива должна быть \"cdr_ddmmyyhhmm.zip\""));
    }
    QTest::qWait(50);
    EXPECT_TRUE(server.received.isEmpty());
}

TEST_F(ArcClientWindow, TheServerKeyIsAskedOnceKeptAndNeverShown)
{
    const QString adminIni = SettingsFilePath(QStringLiteral("admin.ini"));
    ASSERT_TRUE(QFile::remove(adminIni));
    MessageRecorder boxes;
    TForm_ArcClient w;
    int asked = 0;
    std::optional<QString> answer;
    w.setKeyPrompt([&] {
        ++asked;
        return answer;
    });
    w.server()->setText(QStringLiteral("127.0.0.1"));
    w.setServerPort(server.port());

    // No key saved: it is asked for; cancelled, nothing is tried.
    w.btnConnectClick();
    EXPECT_EQ(asked, 1);
    QTest::qWait(50);
    EXPECT_EQ(server.accepted(), 0);
    // One too short is refused with a box and not saved.
    answer = QStringLiteral("short");
    w.btnConnectClick();
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("короче"))) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(StoredArcServerKey(adminIni).isEmpty());

    // The right one: saved owner-only, the login and the test follow.
    answer = kFakeServerKey;
    w.btnConnectClick();
    EXPECT_EQ(asked, 3);
    ASSERT_TRUE(server.waitForReceived(1));
    EXPECT_TRUE(server.loggedIn());
    EXPECT_EQ(server.received[0].code, cmdTest);
    EXPECT_EQ(StoredArcServerKey(adminIni), kFakeServerKey);
    EXPECT_EQ(QFile(adminIni).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    w.connection().close();

    // Next time the saved key serves without a question.
    ASSERT_TRUE(server.waitForClientGone());
    w.btnConnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.connection().isConnected(); }, 5000));
    EXPECT_EQ(asked, 3);
    // The key is in neither the window's log nor remote.log.
    EXPECT_FALSE(logText(w).contains(kFakeServerKey));
    EXPECT_FALSE(remoteLog().contains(kFakeServerKey));
    EXPECT_TRUE(logText(w).contains(QStringLiteral("Ключ сервера архивации сохранён")));
}

TEST_F(ArcClientWindow, ARefusedLoginIsShownAndNothingIsSent)
{
    MessageRecorder boxes;
    server.setLogin(FakeArcServer::Login::Refuse);
    TForm_ArcClient w;
    w.server()->setText(QStringLiteral("127.0.0.1"));
    w.setServerPort(server.port());
    w.btnConnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logText(w).contains(QStringLiteral("Вход на сервер")); }, 5000));
    EXPECT_TRUE(logText(w).endsWith(
        QStringLiteral(" : Вход на сервер архивации не выполнен: неверный ключ сервера архивации. Проверьте ключ "
                       "сервера: меню \"Сервис\", \"Ключ сервера архивации\".")))
        << logText(w).toStdString();
    EXPECT_EQ(w.connection().state(), ArcConnection::State::NotConnected);
    EXPECT_TRUE(server.received.isEmpty());
    w.makeArcButton()->click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, NotConnectedText());
}

TEST_F(ArcClientWindow, WithoutAConnectionCommandsSayItAndSendNothing)
{
    MessageRecorder boxes;
    TForm_ArcClient w;
    // Nobody listens there.
    quint16 freePort = 0;
    {
        FakeArcServer gone;
        freePort = gone.port();
    }
    w.server()->setText(QStringLiteral("127.0.0.1"));
    w.setServerPort(freePort);
    w.btnConnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logText(w).contains(QStringLiteral("Сервер не доступен.")); }, 5000));
    EXPECT_EQ(w.connection().state(), ArcConnection::State::NotConnected);
    EXPECT_FALSE(logText(w).contains(QStringLiteral("Отключение")));

    for (const char *item : {"N_shutdown", "N_sizeAllArc", "N_stopNet", "N_sqlDump"}) {
        SCOPED_TRACE(item);
        boxes.shown.clear();
        w.action(QString::fromLatin1(item))->trigger();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Сетевое подключение к программе отсутствует!"));
    }

    // No server named: the log asks to check it.
    w.server()->clear();
    w.btnConnectClick();
    EXPECT_TRUE(logText(w).endsWith(QStringLiteral(" : Ошибка, проверьте параметры подключения")));

    // The server goes away: the commands stop again.
    w.server()->setText(QStringLiteral("127.0.0.1"));
    w.setServerPort(server.port());
    w.btnConnectClick();
    ASSERT_TRUE(server.waitForClient());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.connection().isConnected(); }, 5000));
    server.closeClient();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return logText(w).endsWith(QStringLiteral(" : Отключение от сервера...")); }, 5000));
    boxes.shown.clear();
    w.listArcButton()->click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Сетевое подключение к программе отсутствует!"));
}

TEST_F(ArcClientWindow, PopupMenusFollowTheSelectionAndKeepTheLog)
{
    MessageRecorder boxes;
    TForm_ArcClient w;
    w.show();
    connectWith(w, "0001cdr.sql;");
    const auto enabled = [&w] {
        QStringList on;
        for (QAction *a : w.listMenu()->actions())
            if (!a->isSeparator() && a->isEnabled())
                on << a->text();
        return on;
    };
    EXPECT_TRUE(enabled().isEmpty());
    w.archiveList()->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(enabled(), (QStringList{QStringLiteral("Получить размер архива"), QStringLiteral("Удалить архив"),
                                      QStringLiteral("Восстановить из архива"), QStringLiteral("Очистить список")}));
    w.action(QStringLiteral("P_clearList"))->trigger();
    EXPECT_TRUE(rows(w).isEmpty());
    EXPECT_TRUE(enabled().isEmpty());

    // The log: cleared, shown again from remote.log, and remote.log deleted.
    const QString before = logText(w);
    w.action(QStringLiteral("P_clearLog"))->trigger();
    EXPECT_TRUE(logText(w).isEmpty());
    w.action(QStringLiteral("P_showLogFile"))->trigger();
    EXPECT_EQ(logText(w), QStringLiteral("Подключение...\nПодключение выполнено успешно. ok\nНайдено архивов: 1\n"));
    EXPECT_NE(before, logText(w)); // the file has no times
    w.action(QStringLiteral("P_deleteLogFile"))->trigger();
    EXPECT_FALSE(QFile::exists(TForm_ArcClient::remoteLogPath()));
    w.action(QStringLiteral("P_clearLog"))->trigger();
    w.action(QStringLiteral("P_showLogFile"))->trigger(); // no file: nothing happens
    EXPECT_TRUE(logText(w).isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(ArcClientWindow, TheFirewallItemsUseTheFirewallFound)
{
    struct Case {
        const char *name;
        QStringList installed;
        int exitCode;
        QString message;
        QStringList ran; // program and first argument of each change
    } cases[] = {
        {"none",
         {},
         0,
         QStringLiteral("Фаервол не найден.\r\nНа этом компьютере нет ни ufw, ни запущенного firewalld.\r\n"
                        "В этом случае, - пункт этого меню использовать не нужно."),
         {}},
        {"ufw", {"ufw"}, 0, QStringLiteral("Конфигурация фаервола выполнена."), {"pkexec /x/ufw"}},
        {"ufw, password refused",
         {"ufw"},
         126,
         QStringLiteral("Ошибка изменения конфигурации фаервола\r\n"
                        "pkexec /x/ufw allow 49998/tcp comment \"Talvora(порт 49998)\": код завершения 126"),
         {"pkexec /x/ufw"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageRecorder boxes;
        TForm_ArcClient w;
        QStringList ran;
        platform::FirewallSystem fake;
        fake.root = false;
        const QStringList installed = c.installed;
        fake.findProgram = [installed](const QString &name) {
            return installed.contains(name) ? QStringLiteral("/x/") + name : QString();
        };
        const int exitCode = c.exitCode;
        fake.run = [&ran, exitCode](const QString &program, const QStringList &arguments, int *code, QString *) {
            ran << program + QLatin1Char(' ') + arguments.value(0);
            *code = exitCode;
            return true;
        };
        fake.startDetached = [](const QString &, const QStringList &) { return true; };
        w.setFirewallSystem(fake);
        w.action(QStringLiteral("N_firewall"))->trigger();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].text.trimmed(), c.message);
        EXPECT_EQ(ran, c.ran);
    }

    // "Конфигурировать в ручную": the settings program when installed, a note otherwise.
    for (bool installed : {true, false}) {
        SCOPED_TRACE(installed);
        MessageRecorder boxes;
        TForm_ArcClient w;
        QStringList started;
        platform::FirewallSystem fake;
        fake.findProgram = [installed](const QString &name) {
            return installed && name == QLatin1String("gufw") ? QStringLiteral("/x/gufw") : QString();
        };
        fake.run = [](const QString &, const QStringList &, int *, QString *) { return false; };
        fake.startDetached = [&started](const QString &program, const QStringList &) {
            started << program;
            return true;
        };
        w.setFirewallSystem(fake);
        w.action(QStringLiteral("N_firewallManual"))->trigger();
        EXPECT_EQ(started, installed ? QStringList{QStringLiteral("/x/gufw")} : QStringList{});
        EXPECT_EQ(boxes.shown.size(), installed ? 0 : 1);
    }
}

} // namespace archive
