// The main window: settings through the controls (applied to the next line at once), close
// box, tray fallback, housekeeping, counters of lines that arrive over TCP, the system time
// check, the box of a start without a current template.
#include "../core/collectortest.h"
#include "collection/core/collectorengine.h"
#include "collection/window/collectortabs.h"
#include "collection/window/mainform.h"
#include "collection/window/tfrmeditshablon.h"
#include "collection/window/tfrmlineconv.h"
#include "pbxsim/pbxlines.h"
#include "shared/core/apphome.h"
#include "shared/core/cp1251.h"
#include "shared/core/helptopics.h"
#include "shared/core/inifile.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/helpwindow.h"
#include "support/testdb.h"
#include "windowtest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <stdlib.h>
#include <unistd.h>

namespace collection {

// Drives the main window through its own click handlers, timer slot and controls, then looks at
// what came out: labels, memo, status fields, admin.ini, smdr.log and the test database. The clock
// check stands apart and needs no window. The other tests share a fixture that gives each its own
// home directory, connection and engine. They write admin.ini first and create the form after
// that; start() or readSettings() then brings the file into the controls. Notices and file choice
// are replaced by hooks on the form, so no test waits for a user.
TEST(SystemTime, JumpOfTheWallClockIsNoticed)
{
    SystemTimeWatch w;
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    // The first call only supplies the reference reading, so its result is not looked at.
    w.changed(t0, 1000, 2000);
    EXPECT_FALSE(w.changed(t0.addMSecs(10000), 11000, 2000));    // ten seconds passed on both clocks
    // The wall clock moved 3590 s while the second clock moved 10 s, far over the tolerance of
    // 2000 ms.
    EXPECT_TRUE(w.changed(t0.addSecs(3600), 21000, 2000));       // set an hour ahead
    EXPECT_TRUE(w.changed(t0.addSecs(3600 - 120), 31000, 2000)); // set back
    // Each call compares with the call before it, not with t0: here both clocks moved 10 s since
    // the last reading, so the earlier jumps are no longer reported.
    EXPECT_FALSE(w.changed(t0.addSecs(3600 - 110), 41000, 2000));
}

// The form works on the engine and the engine on the connection, so they are built in the order
// conn, engine, form and taken down the other way round. Tests call makeForm() themselves, after
// they have written their settings.
class MainFormSuite : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the database is touched.
        if (IsSkipped() || HasFailure())
            return;
        // Templates and calls left by an earlier test would upset the counts and the choice of
        // template.
        db().ExecSql(QStringLiteral("delete from ats_template"));
        db().ExecSql(QStringLiteral("delete from ats_cdr"));
        // Has to come before the first use of GetAppDir() and SettingsFilePath(), so that logs and
        // settings land in the temporary directory.
        apphome::set(home.path());
        conn = std::make_unique<Database>();
        engine = std::make_unique<CollectorEngine>(*conn, GetAppDir());
        // Same server as the test connection, but with the test's own database name, so the form's
        // engine and db() see the same tables.
        ConnectionSettings c = TestDatabase::serverSettings();
        c.database = tdb().name();
        IniFile ini(SettingsFilePath(QStringLiteral("admin.ini")), true);
        ASSERT_TRUE(c.toIni(ini));
        ini.writeString(QStringLiteral("CONNECT"), QStringLiteral("connectDelay"), QStringLiteral("0"));
    }
    void TearDown() override
    {
        // The form goes first because it holds a reference to the engine. Its notice hook also
        // writes to notices, which is declared last and so would be destroyed before the form if
        // this were left to the members' destructors.
        form.reset();
        engine.reset();
    }
    void makeForm()
    {
        form = std::make_unique<TMainForm>(*engine);
        // Notices are kept as "caption:text", and the tests match that joined form. The hook is
        // set before start(), since connecting may already produce a notice.
        form->showNotice = [this](const QString &caption, const QString &text) {
            notices << caption + QLatin1Char(':') + text;
        };
    }
    // A log that does not exist yet gives an empty list. Otherwise the text after the last line
    // break adds one empty entry, which does not matter to tests that filter by a phrase.
    QStringList smdrLines() const
    {
        QFile f(GetAppDir() + QStringLiteral("smdr.log"));
        return f.open(QIODevice::ReadOnly) ? cp1251::decode(f.readAll()).split(QStringLiteral("\r\n")) : QStringList();
    }
    // Opens the file anew on each call, so values read after a save come from the file and not
    // from an older object.
    IniFile ini() const { return IniFile(SettingsFilePath(QStringLiteral("admin.ini")), true); }

    QTemporaryDir home;
    std::unique_ptr<Database> conn;
    std::unique_ptr<CollectorEngine> engine;
    std::unique_ptr<TMainForm> form;
    QStringList notices;
};

TEST_F(MainFormSuite, SettingsRoundTripThroughTheControls)
{
    Messages boxes;
    {
        IniFile f = ini();
        // The mark is padded on purpose: reading trims " V " to "V", as it does the address
        // further down.
        f.writeValues(QStringLiteral("Calls"), {{QStringLiteral("alowIncoming"), QStringLiteral("1")},
                                                {QStringLiteral("incomingMark"), QStringLiteral(" V ")},
                                                {QStringLiteral("minLength"), QStringLiteral("5")},
                                                {QStringLiteral("DontWriteNul"), QStringLiteral("1")},
                                                {QStringLiteral("convertLine"), QStringLiteral("1")},
                                                {QStringLiteral("RoundMin"), QStringLiteral("0")}});
        f.writeInteger(QStringLiteral("DateFormat"), QStringLiteral("Date"), 4);
        f.writeInteger(QStringLiteral("Form"), QStringLiteral("alphaBlend"), 50);
        // These are positions in the combo boxes, not the values themselves: ComPort 2 shows "3",
        // BaudRate 7 shows "9600" and DataBits 3 shows "7".
        f.writeValues(QStringLiteral("comPort"), {{QStringLiteral("ComPort"), QStringLiteral("2")},
                                                  {QStringLiteral("BaudRate"), QStringLiteral("7")},
                                                  {QStringLiteral("DataBits"), QStringLiteral("3")},
                                                  {QStringLiteral("Parity"), QStringLiteral("2")},
                                                  {QStringLiteral("StopBits"), QStringLiteral("2")}});
        f.writeValues(QStringLiteral("TCP"), {{QStringLiteral("TypeConnection"), QStringLiteral("1")},
                                              {QStringLiteral("tcpPort"), QStringLiteral("6000")},
                                              {QStringLiteral("ipAddress"), QStringLiteral(" 10.0.0.5 ")},
                                              {QStringLiteral("edtEOL"), QStringLiteral("#10")}});
    }
    makeForm();
    EXPECT_EQ(form->linkTab()->edtEOL->text(), QStringLiteral("#10#13")); // before the settings are read
    form->readSettings();
    EXPECT_TRUE(form->generalTab()->chbAlowIncoming->isChecked());
    EXPECT_EQ(form->generalTab()->edtIncMark->text(), QStringLiteral("V"));
    EXPECT_EQ(form->generalTab()->maskLength->text(), QStringLiteral("5"));
    EXPECT_TRUE(form->generalTab()->chbDontWriteNul->isChecked());
    EXPECT_TRUE(form->lines()->chbLineConv->isChecked());
    EXPECT_TRUE(form->roundTab()->rbRoundAsIs->isChecked());
    EXPECT_EQ(form->generalTab()->cbbFormatDate->currentIndex(), 4);
    EXPECT_EQ(form->opacity(), 100); // 50 is raised to 100
    EXPECT_EQ(form->linkTab()->cbb_port->currentText(), QStringLiteral("3"));
    EXPECT_EQ(form->linkTab()->cbb_speed->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(form->linkTab()->cbb_dataBits->currentText(), QStringLiteral("7"));
    EXPECT_EQ(form->linkTab()->cbb_parity->currentText(), QStringLiteral("Even"));
    EXPECT_EQ(form->linkTab()->cbb_StopBits->currentText(), QStringLiteral("2"));
    EXPECT_TRUE(form->linkTab()->rbTcp->isChecked());
    EXPECT_EQ(form->linkTab()->edtTCPport->text(), QStringLiteral("6000"));
    EXPECT_EQ(form->linkTab()->edtIP->text(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(form->linkTab()->edtEOL->text(), QStringLiteral("#10"));
    EXPECT_EQ(form->generalTab()->edtDelay->text(), QStringLiteral("0"));

    // Changed through the controls (as typed) and saved.
    form->generalTab()->edtIncMark->clear();
    // Real key presses, so that the field's own input handling runs and turns "q" into "Q".
    QTest::keyClicks(form->generalTab()->edtIncMark, QStringLiteral("q"));
    EXPECT_EQ(form->generalTab()->edtIncMark->text(), QStringLiteral("Q"));
    form->generalTab()->chbAlowIncoming->setChecked(false);
    form->generalTab()->maskLength->setText(QStringLiteral("0"));
    form->roundTab()->rbRoundUp->setChecked(true);
    form->generalTab()->cbbFormatDate->setCurrentIndex(1);
    // The position is what gets saved, so the file must hold 13 and not the speed shown in the
    // list.
    form->linkTab()->cbb_speed->setCurrentIndex(13);
    form->linkTab()->rbComPort->setChecked(true);
    form->linkTab()->edtIP->setText(QStringLiteral(" 192.168.1.2 "));
    form->linkTab()->edtEOL->setText(QString());
    // An empty delay is not kept empty: after saving, both the field and the file hold "0".
    form->generalTab()->edtDelay->clear();
    form->startCollapsedItem()->setChecked(true);
    // Twenty clicks starting from 100 must reach the upper limit, so a step has to add about 8 or
    // more; the value stops at 255.
    for (int i = 0; i < 20; ++i)
        form->N_plusClick();
    EXPECT_EQ(form->opacity(), 255);
    form->N_storeSettingsClick();
    EXPECT_EQ(form->statusText(2), QStringLiteral("Настройки сохранены"));
    EXPECT_EQ(form->generalTab()->edtDelay->text(), QStringLiteral("0"));

    const IniFile f = ini();
    // A null value stands for the test database's name, which is known only at run time. That row
    // shows that saving the form leaves the connection's database as it was.
    const struct {
        const char *section, *key, *value;
    } saved[] = {
        {"CONNECT", "connectDelay", "0"},   {"CONNECT", "db", nullptr},          {"Calls", "alowIncoming", "0"},
        {"Calls", "incomingMark", "Q"},     {"Calls", "minLength", "0"},         {"Calls", "RoundMin", "1"},
        {"Calls", "convertLine", "1"},      {"DateFormat", "Date", "1"},         {"Form", "alphaBlend", "255"},
        {"startUp", "StartCollapsed", "1"}, {"comPort", "BaudRate", "13"},       {"comPort", "ComPort", "2"},
        {"TCP", "TypeConnection", "0"},     {"TCP", "ipAddress", "192.168.1.2"}, {"TCP", "edtEOL", ""},
        {"TCP", "tcpPort", "6000"},
    };
    for (const auto &s : saved) {
        const QString value =
            f.readString(QString::fromLatin1(s.section), QString::fromLatin1(s.key), QStringLiteral("<none>"));
        EXPECT_EQ(value, s.value ? QString::fromUtf8(s.value) : tdb().name()) << s.section << "/" << s.key;
    }
    // The engine works with what was saved.
    EXPECT_EQ(engine->settings().parser.incomingMark, QStringLiteral("Q"));
    // Choosing the serial port button replaced the TCP mode read from the file.
    EXPECT_FALSE(engine->settings().tcpMode());
}

TEST_F(MainFormSuite, CloseBoxKeepsRunningAndTheTrayIsOptional)
{
    Messages boxes;
    {
        IniFile f = ini();
        f.writeBool(QStringLiteral("startUp"), QStringLiteral("StartCollapsed"), true);
        // Above the upper limit on purpose; the form has to bring 300 down to 255.
        f.writeInteger(QStringLiteral("Form"), QStringLiteral("alphaBlend"), 300);
        // a serial port that does not exist: the window still opens
        f.writeString(QStringLiteral("comPort"), QStringLiteral("Device"),
                      home.filePath(QStringLiteral("no-such-tty")));
    }
    makeForm();
    form->start();
    EXPECT_EQ(form->opacity(), 255);
    // Whether a tray exists depends on the desktop the test runs on, so both outcomes are checked.
    if (!form->trayAvailable()) {
        // Without a tray the window shows even when it should start hidden, and the log says why once.
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(smdrLines().filter(QStringLiteral("Область уведомлений")).size(), 1);
    } else {
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->defaultTrayItem(), form->trayShowItem());
    }
    // Makes the window visible in either case, so the close below starts from the same state. The
    // tray's default item always offers the opposite of the current state.
    form->N_showTrayClick();
    EXPECT_EQ(form->defaultTrayItem(), form->trayCollapseItem());
    // The close box does not end the program: the window stays and the status line points to the
    // menu.
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->statusText(2), QStringLiteral("Для закрытия используйте меню \"Файл\""));
    EXPECT_TRUE(smdrLines().filter(QStringLiteral("Ошибка № 100 открытия ком порта")).size() == 1);

    // "Выход" answered No keeps running; Yes saves and ends.
    boxes.answer = mrNo;
    form->N_terminateClick();
    EXPECT_FALSE(form->closing());
    EXPECT_TRUE(boxes.lastText().endsWith(QStringLiteral("  Закрыть программу?  ")));
    boxes.answer = mrYes;
    // Only a confirmed exit sets closing(), writes the farewell line to the log and leaves
    // General.ini behind.
    form->N_terminateClick();
    EXPECT_TRUE(form->closing());
    EXPECT_TRUE(smdrLines().filter(QStringLiteral("Завершение работы программы")).size() == 1);
    EXPECT_TRUE(QFile::exists(SettingsFilePath(QStringLiteral("General.ini"))));
}

TEST_F(MainFormSuite, HelpOpensTheCollectorsOwnPage)
{
    makeForm();
    QAction *help = nullptr;
    // The action is looked up by its text among the form's children, so renaming the menu item
    // breaks this test.
    for (QAction *a : form->findChildren<QAction *>())
        if (a->text() == QStringLiteral("Help"))
            help = a;
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    help->trigger();
    ASSERT_NE(CurrentHelpWindow(), nullptr);
    // No manual in the test's program folder: the window names the page it looked for.
    EXPECT_TRUE(
        CurrentHelpWindow()->browser()->toPlainText().contains(helptopics::PageOfTopic(helptopics::TopicCollector)));
    SetHelpFolder(QString()); // closes it
}

TEST_F(MainFormSuite, HousekeepingCutsTheMemoAndShowsLogSizes)
{
    makeForm();
    // 101 lines are enough for the next tick to replace the memo's content with a single line.
    for (int i = 0; i < 101; ++i)
        form->addMemo(QStringLiteral("line %1").arg(i));
    // Both logs get a line first, so the tick has files whose sizes it can show in the first two
    // status fields.
    AppendLogLine(GetAppDir() + QStringLiteral("cdr.log"), QStringLiteral("x"));
    AppendLogLine(GetAppDir() + QStringLiteral("smdr.log"), QStringLiteral("x"));
    form->Timer_clearScreenTimer();
    EXPECT_EQ(form->memo()->toPlainText(), QStringLiteral("Список очищен..."));
    EXPECT_TRUE(form->statusText(0).startsWith(QStringLiteral("smdr.log:")));
    EXPECT_TRUE(form->statusText(1).startsWith(QStringLiteral("cdr.log:")));
    form->Timer_clearScreenTimer();
    EXPECT_EQ(form->memo()->toPlainText(), QStringLiteral("Список очищен...")); // 1 line: left alone

    // The lists open at the first tick after the database answers.
    form->readSettings();
    EXPECT_EQ(form->lines()->query(), nullptr);
    ASSERT_TRUE(conn->connect(engine->settings().connection));
    form->Timer_clearScreenTimer();
    ASSERT_NE(form->lines()->query(), nullptr);
    EXPECT_TRUE(form->lines()->query()->isOpen());
    ASSERT_NE(form->templates()->query(), nullptr);

    // The system time was set: one line without a date once the database answers.
    form->timeChanged();
    EXPECT_EQ(smdrLines().filter(QStringLiteral("Сообщение № 74-99. ИЗМЕНЕНО СИСТЕМНОЕ ВРЕМЯ КОМПЬЮТЕРА.")).size(), 1);
}

// The test plays the exchange: it listens, the engine connects as the client, and generated calls
// go down the socket. Three sources must then agree: the engine's counters, the rows in ats_cdr
// and the label in the window.
TEST_F(MainFormSuite, CountersAgreeWithTheEngineForLinesOverTcp)
{
    Messages boxes;
    const pbxsim::Make &panasonic = *pbxsim::FindMake(QStringLiteral("panasonic"));
    // The template has to be in the database before start(), because the window shows its atsName
    // right after that call.
    for (const QString &sql : pbxsim::TemplateSql(panasonic))
        db().ExecSql(sql);
    QTcpServer server;
    // No port is named, so the system picks a free one, which is then written to the settings.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    {
        IniFile f = ini();
        f.writeValues(QStringLiteral("TCP"), {{QStringLiteral("TypeConnection"), QStringLiteral("1")},
                                              {QStringLiteral("tcpPort"), QString::number(server.serverPort())},
                                              {QStringLiteral("ipAddress"), QStringLiteral("127.0.0.1")},
                                              {QStringLiteral("edtEOL"), QStringLiteral("#13#10")}});
        // The parser must expect dates in the same format as the generator writes them for this
        // make.
        f.writeInteger(QStringLiteral("DateFormat"), QStringLiteral("Date"), panasonic.dateFormat);
        f.writeString(QStringLiteral("Calls"), QStringLiteral("minLength"), QStringLiteral("0"));
    }
    makeForm();
    form->start();
    EXPECT_EQ(form->topInfo()->text().trimmed(), panasonic.atsName);
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QTcpSocket *pbx = server.nextPendingConnection();
    pbxsim::CallGenerator calls(panasonic, 7, QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    QByteArray block;
    const int n = 12;
    // All twelve lines go out in one write, so what arrives can hold several calls at once, and
    // the engine has to cut it at the line end given as #13#10.
    for (int i = 0; i < n; ++i)
        block += calls.next().toLatin1() + "\r\n";
    pbx->write(block);
    // Waiting this way keeps the event loop running, which the engine's socket needs in order to
    // receive. On a timeout the count reached so far is printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->ProcessedCount == n; }, 10000)) << engine->ProcessedCount;
    // The number of rows is read back rather than assumed to be 12, since processed and added
    // lines are counted separately.
    const qint64 stored = db().SelectInt(QStringLiteral("select count(*) from ats_cdr"));
    EXPECT_EQ(engine->AddedCount, stored);
    EXPECT_GT(stored, 0);
    EXPECT_EQ(form->processedLabel()->text(), QStringLiteral("Обработано: %1/Добавлено: %2 ").arg(n).arg(stored));
    EXPECT_EQ(form->trayIconIndex(), 1);
    EXPECT_TRUE(form->memo()->toPlainText().contains(QStringLiteral("Connected")));
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MainFormSuite, AutostartEntryAndTextFileLoad)
{
    Messages boxes;
    makeForm();
    form->readSettings();
    QTemporaryDir config;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    form->N_startupClick();
    qputenv("XDG_CONFIG_HOME", old);
    EXPECT_TRUE(QFile::exists(config.filePath(QStringLiteral("autostart/Brenvik.desktop"))));
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.last().caption, QStringLiteral("Автозапуск"));
    EXPECT_TRUE(boxes.lastText().endsWith(QStringLiteral("Программа добавлена в автозапуск.")));
    EXPECT_EQ(boxes.shown.last().seconds, 3);

    // A file of one blank line, one too long and one call: only the call reaches the parser.
    const pbxsim::Make &panasonic = *pbxsim::FindMake(QStringLiteral("panasonic"));
    for (const QString &sql : pbxsim::TemplateSql(panasonic))
        db().ExecSql(sql);
    ASSERT_TRUE(conn->connect(engine->settings().connection));
    engine->loadCurrentTemplate();
    CollectorSettings s = engine->settings();
    s.parser.dateFormat = panasonic.dateFormat;
    s.parser.minLength = 0;
    engine->setSettings(s);
    const QString path = home.filePath(QStringLiteral("calls.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        pbxsim::CallGenerator calls(panasonic, 3, QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        f.write("   \r\n" + QByteArray(201, '1') + "\r\n" + calls.next().toLatin1() + "\r\n");
    }
    form->chooseLoadFile = [&] { return path; };
    boxes.answer = mrNo;
    form->smdr1Click();
    EXPECT_EQ(engine->ProcessedCount, 0);
    boxes.answer = mrYes;
    form->smdr1Click();
    EXPECT_EQ(engine->ProcessedCount, 1);
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_cdr")), 1);
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_TRUE(
        notices.last().startsWith(QStringLiteral("Загрузка данных:Данные текстового файла загружены в базу данных.")));
}

TEST_F(MainFormSuite, PortThatCannotBeOpenedBringsTheWindowBack)
{
    Messages boxes;
    // A pseudo terminal gives a device that does exist, so the second case fails on its parameters
    // and not on its name. The other end can be opened only after grantpt and unlockpt. O_NOCTTY
    // keeps it from becoming the test's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const struct {
        const char *name;
        QString device;
        int dataBits; // item of cbb_dataBits
        // Left empty where the wording comes from the system: every text contains an empty string,
        // so only the fixed part of the message is checked.
        QString reason;
    } cases[] = {
        {"missing device", home.filePath(QStringLiteral("no-such-tty")), 4, QString()},
        {"4 data bits", QString::fromLocal8Bit(ptsname(master)), 0, QStringLiteral("4 бита данных")},
    };
    for (const auto &c : cases) {
        makeForm(); // hidden, "Показать" the tray's default item
        form->readSettings();
        CollectorSettings s = engine->settings();
        // The device path is set in the engine's settings before the click, while the data bits
        // are chosen in the combo box, where item 0 means 4 bits.
        s.serial.device = c.device;
        engine->setSettings(s);
        form->linkTab()->rbComPort->setChecked(true);
        form->linkTab()->cbb_dataBits->setCurrentIndex(c.dataBits);
        ASSERT_EQ(form->defaultTrayItem(), form->trayShowItem());
        form->btnCconnectClick();
        EXPECT_FALSE(engine->serial().isOpen()) << c.name;
        EXPECT_TRUE(form->isVisible()) << c.name;
        // The failure shows the hidden window, so the tray's default item changes from show to
        // collapse.
        EXPECT_EQ(form->defaultTrayItem(), form->trayCollapseItem()) << c.name;
        EXPECT_EQ(form->statusText(2), QStringLiteral("Ошибка порта № 1")) << c.name;
        const QString memo = form->memo()->toPlainText();
        EXPECT_TRUE(memo.contains(QStringLiteral("Ошибка № 101 применения параметров ком порта: \"Ошибка № 340-22 ")) &&
                    memo.contains(c.reason))
            << c.name << ": " << memo.toStdString();
        // A click in the memo shows the caret's place instead.
        QTest::mouseClick(form->memo()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(form->statusText(2), QStringLiteral("Строка = 1 : Позиция = 1")) << c.name;
        // The engine outlives the form and serves the next case, so its link is stopped before the
        // form goes.
        engine->stopLink();
        form.reset();
    }
    ::close(master);
}

// Each of the first four rounds makes one settings group fail and checks that the other three
// still reach the file. In the last round every group is saved and the error comes from starting
// the TCP client with a port that is not a number.
TEST_F(MainFormSuite, SavingGoesOnGroupByGroupAfterAFailure)
{
    Messages boxes;
    {
        IniFile f = ini();
        f.writeValues(QStringLiteral("TCP"), {{QStringLiteral("TypeConnection"), QStringLiteral("1")},
                                              {QStringLiteral("tcpPort"), QStringLiteral("5100")},
                                              {QStringLiteral("ipAddress"), QStringLiteral("127.0.0.1")}});
    }
    makeForm();
    form->readSettings();
    using Group = CollectorSettings::Group;
    const struct {
        // Empty means that no group fails; the trouble then comes from the port text.
        std::optional<Group> failing;
        const char *port;
        const char *logged; // after the date
        const char *box;    // in the box's text; empty: no box
    } cases[] = {
        {Group::Calls, "5100", ", Ошибка № 286 диск полон", ""},
        {Group::DateFormat, "5100", ", Ошибка № 300-23 диск полон", "Ошибка № 300-23 диск полон"},
        {Group::Tcp, "5100", ", Ошибка № 10-01 сохранения настроек ком порта диск полон", ""},
        {Group::ComPort, "5100", ", Ошибка № 1001 сохранения настроек ком порта диск полон", ""},
        {std::nullopt, "abc", ", Ошибка запуска клиента Неверный номер TCP порта: \"abc\"",
         "Ошибка ...Неверный номер TCP порта"},
    };
    int round = 0;
    // Gives the controls values that follow from the round, so the file shows which round saved
    // it. Round 2 sets date format 2, port item 2 and mark "C".
    auto change = [&] {
        form->generalTab()->cbbFormatDate->setCurrentIndex(round % 5);
        form->linkTab()->cbb_port->setCurrentIndex(round);
        form->generalTab()->edtIncMark->setText(QString(QChar(u'A' + round)));
    };
    // Round 0 is saved without any failure, so round 1 already has older values to fall back on.
    change();
    form->btnCstoreClick();
    for (const auto &c : cases) {
        ++round;
        boxes.shown.clear();
        // Takes the place of the real save and reports by text: an empty string means success.
        // Groups not meant to fail are still written to the file.
        form->saveGroup = [&c](IniFile &ini, const CollectorSettings &s, Group g) {
            return c.failing == g ? QStringLiteral("диск полон") : (s.writeGroup(ini, g) ? QString() : ini.lastError());
        };
        form->linkTab()->edtTCPport->setText(QString::fromLatin1(c.port));
        change();
        form->btnCstoreClick();

        const QString logged = QString::fromUtf8(c.logged);
        // The log keeps growing over the rounds, so a count of 1 works only because each case has
        // its own text.
        EXPECT_EQ(smdrLines().filter(logged).size(), 1) << logged.toStdString();
        if (*c.box) {
            ASSERT_EQ(boxes.shown.size(), 1) << c.logged;
            EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Ошибка"));
            EXPECT_EQ(boxes.shown[0].kind, mtError);
            EXPECT_TRUE(boxes.shown[0].text.contains(QString::fromUtf8(c.box))) << boxes.shown[0].text.toStdString();
        } else {
            EXPECT_TRUE(boxes.shown.isEmpty()) << c.logged;
        }
        // The other groups are saved all the same.
        const IniFile f = ini();
        // A failed group keeps the value of the round before. DateFormat fails in round 2, so the
        // file still holds 1 from round 1, while the port item and the mark have moved on to 2 and
        // "C". In round 5 the remainder brings the date format back to 0.
        EXPECT_EQ(f.readInteger(QStringLiteral("DateFormat"), QStringLiteral("Date"), -1),
                  c.failing == Group::DateFormat ? (round - 1) % 5 : round % 5)
            << c.logged;
        EXPECT_EQ(f.readInteger(QStringLiteral("comPort"), QStringLiteral("ComPort"), -1),
                  c.failing == Group::ComPort ? round - 1 : round)
            << c.logged;
        EXPECT_EQ(f.readString(QStringLiteral("Calls"), QStringLiteral("incomingMark")),
                  QString(QChar(u'A' + (c.failing == Group::Calls ? round - 1 : round))))
            << c.logged;
        // "abc" is saved as typed; it is refused only when the client starts.
        EXPECT_EQ(f.readString(QStringLiteral("TCP"), QStringLiteral("tcpPort")),
                  c.failing == Group::Tcp ? QStringLiteral("5100") : QString::fromLatin1(c.port))
            << c.logged;
    }
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.last().seconds, 5); // the client's box closes by itself
}

TEST_F(MainFormSuite, FirstConnectFailureIsShownInABox)
{
    Messages boxes;
    {
        IniFile f = ini();
        // Overwrites the working server written by SetUp with port 1, where normally nothing
        // listens, and clears the socket path so that it cannot lead to the real server.
        f.writeValues(QStringLiteral("CONNECT"), {{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                                  {QStringLiteral("port"), QStringLiteral("1")},
                                                  {QStringLiteral("socket"), QString()}});
        // The serial device is missing too, so start() cannot open a real port on the machine
        // running the test.
        f.writeString(QStringLiteral("comPort"), QStringLiteral("Device"),
                      home.filePath(QStringLiteral("no-such-tty")));
    }
    makeForm();
    form->start();
    // Exactly one notice, although the failure also goes to the log and the memo. A fatal check,
    // because first() below needs an entry.
    ASSERT_EQ(notices.filter(QStringLiteral("Не удалось подключиться")).size(), 1)
        << notices.join(QLatin1Char('\n')).toStdString();
    // "Brenvik" before the colon is the notice's caption, joined on by the hook in makeForm().
    EXPECT_TRUE(notices.filter(QStringLiteral("Не удалось подключиться"))
                    .first()
                    .startsWith(QStringLiteral("Brenvik:Не удалось подключиться к серверу MYSQL.\r\n")));
    EXPECT_EQ(smdrLines().filter(QStringLiteral(", Ошибка № 121 ")).size(), 1);
    EXPECT_TRUE(form->memo()->toPlainText().contains(QStringLiteral("Ошибка: - Подключение к базе данных \"")));
}

// A setting changed on the window takes effect with the next line, before "Сохранить".
TEST_F(MainFormSuite, ChangedSettingAppliesToTheNextLine)
{
    Messages boxes;
    const PbxTemplate t = TestTemplate(QStringLiteral("Panasonic TDA200"));
    db().ExecSql(QStringLiteral("insert into ats_template (ats_name,ats_Date,ats_Time,IntNumb,LineNumb,CallNumb,"
                                "IncomingMark,SpeakTime,accountCode,ats_money,trimSec,current,disa_sec,clip) values "
                                "('%1','%2','%3','%4','%5','%6','%7','%8','%9','%10',0,1,'%11','%12')")
                     .arg(t.ats_name, t.ats_Date, t.ats_Time, t.IntNumb, t.LineNumb, t.CallNumb, t.IncomingMark,
                          t.SpeakTime, t.accountCode, t.ats_money, t.disa_sec, t.clip));
    db().ExecSql(QStringLiteral("delete from ats_num_conversion"));
    db().ExecSql(QStringLiteral("insert into ats_num_conversion (n_line,n_number) values ('5','2560596')"));
    makeForm();
    form->readSettings(); // defaults: no incoming calls, numbers of 3 digits, no line conversion
    EXPECT_FALSE(form->memo()->toPlainText().contains(QStringLiteral("Применено"))); // reading is no change
    ASSERT_TRUE(conn->connect(engine->settings().connection));
    engine->loadCurrentTemplate();

    int minute = 0;
    auto feed = [&](const char *number, const char *mark, const char *duration) {
        const QString line = LineOf({{col::date, QStringLiteral("01/31/2026")},
                                     {col::time, QStringLiteral("10:%1").arg(minute++, 2, 10, QLatin1Char('0'))},
                                     {col::ext, QStringLiteral("101")},
                                     {col::line, QStringLiteral("5")},
                                     {col::number, QString::fromUtf8(number)},
                                     {col::mark, QString::fromUtf8(mark)},
                                     {col::duration, QString::fromUtf8(duration)}});
        const int added = engine->AddedCount;
        engine->write_to_mysql(line, engine->CurrentTemplate().ats_name);
        return engine->AddedCount - added;
    };
    GeneralTab *g = form->generalTab();
    const struct {
        const char *name;
        std::function<void()> change;
        const char *number, *mark, *duration;
        int before, after; // lines stored before and after the change
        const char *told;
    } cases[] = {
        {"incoming calls on", [&] { QTest::mouseClick(g->chbAlowIncoming, Qt::LeftButton); }, "1234567", "<I>", "1:00",
         0, 1, "«Вести запись входящих»: да"},
        {"shortest number 0", [&] { g->maskLength->setText(QStringLiteral("0")); }, "12", "", "1:00", 0, 1,
         "«Длинна номера»: не менее 0 цифр"},
        {"zero durations ignored", [&] { QTest::mouseClick(g->chbDontWriteNul, Qt::LeftButton); }, "1234567", "", "0",
         1, 0, "«Игнорировать звонки с \"нулевой\" длительностью»: да"},
        {"date format", [&] { g->cbbFormatDate->setCurrentIndex(0); }, "1234567", "", "1:00", 1, 0,
         "«Формат даты из АТС»: DD.MM.YYYY"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feed(c.number, c.mark, c.duration), c.before);
        c.change();
        EXPECT_EQ(feed(c.number, c.mark, c.duration), c.after);
        const QString told = QStringLiteral("Применено к следующим строкам: ") + QString::fromUtf8(c.told);
        EXPECT_TRUE(form->memo()->toPlainText().contains(told)) << form->memo()->toPlainText().toStdString();
        EXPECT_EQ(smdrLines().filter(told).size(), 1);
    }

    // Line conversion on: the next call is stored with the line's number.
    g->cbbFormatDate->setCurrentIndex(2);
    QTest::mouseClick(form->lines()->chbLineConv, Qt::LeftButton);
    ASSERT_EQ(feed("7654321", "", "1:00"), 1);
    EXPECT_EQ(db().SelectText(QStringLiteral("select LineNumb from ats_cdr where CallNumb='7654321'")),
              QStringLiteral("2560596"));

    // Nothing was saved yet; "Сохранить" keeps what the engine already works with.
    EXPECT_EQ(ini().readString(QStringLiteral("Calls"), QStringLiteral("alowIncoming"), QStringLiteral("<none>")),
              QStringLiteral("<none>"));
    form->N_storeSettingsClick();
    EXPECT_EQ(ini().readString(QStringLiteral("Calls"), QStringLiteral("alowIncoming"), QString()),
              QStringLiteral("1"));
    EXPECT_EQ(ini().readString(QStringLiteral("Calls"), QStringLiteral("convertLine"), QString()), QStringLiteral("1"));

    // The link's boxes wait for "Сохранить", and the status bar says so.
    QTest::keyClicks(form->linkTab()->edtTCPport, QStringLiteral("1"));
    EXPECT_EQ(form->statusText(2), QStringLiteral("Настройки связи изменены: применятся после \"Сохранить\""));
    EXPECT_EQ(engine->settings().tcp.tcpPort, QStringLiteral("5100"));
}

// Templates but none current: the start says so in the timed error box, which closes
// itself after 30 seconds; without any template nothing is said at the start.
TEST_F(MainFormSuite, StartWithoutCurrentTemplateShowsTheTimedBox)
{
    for (const bool anyTemplate : {true, false}) {
        SCOPED_TRACE(anyTemplate ? "a template, not current" : "no template");
        Messages boxes;
        db().ExecSql(QStringLiteral("delete from ats_template"));
        if (anyTemplate)
            db().ExecSql(QStringLiteral("insert into ats_template (ats_name,current) values ('Panasonic',0)"));
        {
            IniFile f = ini();
            f.writeString(QStringLiteral("comPort"), QStringLiteral("Device"),
                          home.filePath(QStringLiteral("no-such-tty")));
        }
        notices.clear();
        makeForm();
        form->start();
        QList<MessageRequest> check;
        for (const MessageRequest &r : std::as_const(boxes.shown))
            if (r.caption == QStringLiteral("Проверка шаблона"))
                check << r;
        if (!anyTemplate) {
            EXPECT_TRUE(check.isEmpty());
        } else {
            ASSERT_EQ(check.size(), 1);
            EXPECT_TRUE(check[0].text.endsWith(QStringLiteral(" Не установлен шаблон АТС  ")))
                << check[0].text.toStdString();
            EXPECT_EQ(check[0].kind, mtError);
            EXPECT_EQ(check[0].buttons, unsigned(mbOK));
            EXPECT_EQ(check[0].seconds, 30);
        }
        EXPECT_TRUE(notices.filter(QStringLiteral("Проверка шаблона")).isEmpty())
            << notices.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(smdrLines().filter(QStringLiteral(", Запуск программы без шаблона")).size(), anyTemplate ? 1 : 0);
        engine->stopLink();
        form.reset();
        QFile::remove(GetAppDir() + QStringLiteral("smdr.log"));
    }
}

} // namespace collection
