// The line sources: serial line assembly, the TCP acceptance rules, the TCP link
// against a local server (reply line, refusals, reconnect) and the serial link
// through a pseudo-terminal.
#include "collection/core/lineassembly.h"
#include "enginefixture.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace collection {

TEST(LineAssembly, SerialLinesEndAtCarriageReturn)
{
    SerialLineAssembler a;
    EXPECT_EQ(a.feed(QByteArray("ABC\nDE", 6)), QList<QByteArray>{});
    EXPECT_EQ(a.feed(QByteArray("F\0\r\rGH", 6)), (QList<QByteArray>{"ABCDEF", ""}));
    EXPECT_EQ(a.pending(), QByteArray("GH"));
    EXPECT_EQ(a.feed("\r"), QList<QByteArray>{"GH"});
}

TEST(LineAssembly, SerialLineFeedEndsLinesOnlyWithoutCarriageReturns)
{
    // Each step feeds bytes at a time (no bytes: the delay timer fires) and gives lines.
    struct Step {
        qint64 at;
        QByteArray bytes;
        QList<QByteArray> lines;
    };
    struct Case {
        const char *name;
        qint64 delay;
        QList<Step> steps;
        QByteArray pending;
    } cases[] = {
        {"CR LF", 1000, {{0, "A1\r\n", {"A1"}}, {5000, {}, {}}, {6000, "A2\r\n", {"A2"}}}, {}},
        {"LF CR", 1000, {{0, "A1\n\r", {"A1"}}, {5000, "A2\n", {}}, {5001, "\r", {"A2"}}}, {}},
        {"LF inside a line whose CR comes in time", 1000, {{0, "ABC\nDE", {}}, {900, "F\r", {"ABCDEF"}}}, {}},
        {"LF only",
         1000,
         {{0, "L1\nL2\nL3", {}},
          {999, {}, {}},
          {1000, {}, {"L1", "L2"}},
          {1100, "\nL4\n\nL5", {"L3", "L4"}}, // from now on at once
          {1200, "\nC1\r", {"L5", "C1"}},     // a CR: line feeds wait again
          {1300, "X\nY\r", {"XY"}}},
         {}},
        {"the delay passed before more bytes came", 1000, {{0, "L1\n", {}}, {3000, "L2\nL3", {"L1", "L2"}}}, "L3"},
        {"switched off", 0, {{0, "L1\nL2\n", {}}, {100000, {}, {}}}, "L1L2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SerialLineAssembler a;
        a.setLineFeedDelay(c.delay);
        for (const Step &step : c.steps) {
            SCOPED_TRACE(step.at);
            EXPECT_EQ(step.bytes.isEmpty() ? a.expire(step.at) : a.feed(step.bytes, step.at), step.lines);
        }
        EXPECT_EQ(a.pending(), c.pending);
        EXPECT_TRUE(a.takeCut().isEmpty());
    }
}

TEST(LineAssembly, SerialBufferIsCapped)
{
    // No line end at all: cut off at 1023 bytes, the rest waits.
    SerialLineAssembler a;
    a.setLineFeedDelay(1000);
    EXPECT_TRUE(a.feed(QByteArray(1100, 'x'), 0).isEmpty());
    EXPECT_EQ(a.takeCut(), QList<QByteArray>{QByteArray(1023, 'x')});
    EXPECT_TRUE(a.takeCut().isEmpty());
    EXPECT_EQ(a.feed("\r", 1), QList<QByteArray>{QByteArray(77, 'x')});
    // 1023 bytes are still a line.
    EXPECT_EQ(a.feed(QByteArray(1023, 'y') + '\r', 2), QList<QByteArray>{QByteArray(1023, 'y')});
    EXPECT_TRUE(a.takeCut().isEmpty());

    // Line feeds but no CR in 1023 bytes: the line feeds end the lines at once.
    QByteArray burst;
    QList<QByteArray> lines;
    for (int i = 0; i < 20; ++i) {
        lines << QByteArray(59, char('a' + i));
        burst += lines.last() + '\n';
    }
    EXPECT_EQ(a.feed(burst, 3), lines);
    EXPECT_TRUE(a.takeCut().isEmpty());
}

TEST(LineAssembly, TcpAcceptanceRules)
{
    const QString sixty(60, QLatin1Char('1'));
    const QString blank = QStringLiteral(" ");
    struct Case {
        QString text;
        int minLength;
        bool accepted;
        QString line;
    } cases[] = {
        {sixty.left(59) + QStringLiteral("\r\n"), 60, false, {}},
        {sixty + QStringLiteral("\r\n"), 60, true, sixty},
        // Leading (and trailing) blanks stay where they came: columns do not move.
        {QStringLiteral("  ") + sixty + QStringLiteral("\nrest"), 60, true, QStringLiteral("  ") + sixty},
        {blank + sixty + QStringLiteral("  \r\n"), 60, true, blank + sixty + QStringLiteral("  ")},
        {sixty, 60, false, {}}, // no line end
        // The template's shortest record.
        {sixty.left(30) + QStringLiteral("\r\n"), 30, true, sixty.left(30)},
        {sixty.left(29) + QStringLiteral("\r\n"), 30, false, {}},
        {QStringLiteral("1\r\n"), 0, true, QStringLiteral("1")},
        {QStringLiteral("\r\n"), 0, false, {}},
        // Headers, summaries and rule lines, in any case.
        {QStringLiteral("DURATION") + sixty + QStringLiteral("\r\n"), 60, false, {}},
        {QStringLiteral("Duration") + sixty + QStringLiteral("\r\n"), 60, false, {}},
        {QStringLiteral("SMDR") + sixty + QStringLiteral("\r\n"), 60, false, {}},
        {QStringLiteral("smdr report") + sixty + QStringLiteral("\r\n"), 60, false, {}},
        {QString(80, QLatin1Char('-')) + QStringLiteral("\r\n"), 60, false, {}},
        {QString(80, QLatin1Char('=')) + QStringLiteral("\r\n"), 60, false, {}},
        {QString(80, QLatin1Char(' ')) + QStringLiteral("\r\n"), 60, false, {}},
        // "=" in a dialled number (through a host PBX) is a call.
        {sixty + QStringLiteral("=\r\n"), 60, true, sixty + QStringLiteral("=")},
        {QStringLiteral("12/31/05   2:27PM 108  03 9=0924567123                     00:13'55\" ....\r\n"), 60, true,
         QStringLiteral("12/31/05   2:27PM 108  03 9=0924567123                     00:13'55\" ....")},
    };
    for (const Case &c : cases) {
        QString line;
        EXPECT_EQ(AcceptTcpText(c.text, &line, c.minLength), c.accepted) << c.text.toStdString();
        if (c.accepted) {
            EXPECT_EQ(line, c.line) << c.text.toStdString();
        }
    }

    QString normalized;
    EXPECT_EQ(LineEndOf(QStringLiteral("#10"), "\r\n", &normalized), QByteArray("\n"));
    EXPECT_EQ(LineEndOf(QStringLiteral("#10#13"), "\r\n"), QByteArray("\n\r"));
    EXPECT_EQ(LineEndOf(QStringLiteral("xyz"), "\r", &normalized), QByteArray("\r"));
    EXPECT_EQ(LineEndOf(QString(), "\n", &normalized), QByteArray("\r\n"));
    EXPECT_EQ(normalized, QStringLiteral("#13#10"));

    TcpLineSplitter split;
    split.setLineEnd("\n");
    EXPECT_EQ(split.feed("ab\r\ncd"), QList<QByteArray>{"ab\r\n"});
    EXPECT_EQ(split.feed("\nef"), QList<QByteArray>{"cd\n"});
    EXPECT_EQ(split.feed(QByteArray(1100, 'x')).first().size(), 1023);
}

TEST(LineAssembly, TcpLineEditingDropsBackspaces)
{
    const struct {
        QList<QByteArray> received; // in separate reads
        QList<QByteArray> pieces;
    } cases[] = {
        {{"12X\b3\r\n"}, {"123\r\n"}},
        {{"\b\b12\r\n"}, {"12\r\n"}},             // nothing to take back
        {{"1234", "\b\b5\r\n"}, {"125\r\n"}},     // across reads
        {{"12\r\n\b3\r\n"}, {"12\r\n", "3\r\n"}}, // a handed-on line stays whole
    };
    for (const auto &c : cases) {
        TcpLineSplitter split;
        split.setLineEnd("\r\n");
        QList<QByteArray> pieces;
        for (const QByteArray &bytes : c.received)
            pieces += split.feed(bytes);
        EXPECT_EQ(pieces, c.pieces) << c.received.join('|').toStdString();
    }
}

TEST(SerialLink, FourDataBitsAreRefused)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    SerialSettings s;
    s.device = QString::fromLocal8Bit(ptsname(master));
    SerialSource port;
    for (const int item : {0, 1, 4}) { // "4", "5", "8"
        s.dataBits = item;
        QString error;
        EXPECT_EQ(port.open(s, &error), item != 0) << item;
        EXPECT_EQ(port.isOpen(), item != 0);
        if (item == 0) {
            EXPECT_EQ(error, QStringLiteral("Порт не поддерживает 4 бита данных, выберите от 5 до 8"));
        }
    }
    port.close();
    ::close(master);
}

// A held serial link hands nothing on, the lines it read meanwhile included, and reads no
// further; released, it hands on what waited, in order, and goes on reading.
TEST(SerialLink, HeldLinkHandsOnNothingUntilReleased)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    SerialSettings s;
    s.device = QString::fromLocal8Bit(ptsname(master));
    SerialSource port;
    QStringList lines;
    QObject::connect(&port, &SerialSource::lineReceived, &port, [&](const QByteArray &l) {
        lines << QString::fromLatin1(l);
        if (l == "B")
            port.setHeld(true); // the receiver could not keep B: C, read with it, waits
    });
    QString error;
    ASSERT_TRUE(port.open(s, &error)) << error.toStdString();
    auto send = [&](const QByteArray &bytes) {
        ASSERT_EQ(::write(master, bytes.constData(), bytes.size()), bytes.size());
    };
    send("A\rB\rC\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines.size() == 2; }, 5000));
    send("D\r");
    QTest::qWait(300);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_TRUE(port.isHeld());

    port.setHeld(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines.size() == 4; }, 5000));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));

    // The state holds across a close and an open (a failed database check closes the port).
    port.setHeld(true);
    port.close();
    ASSERT_TRUE(port.open(s, &error)) << error.toStdString();
    EXPECT_TRUE(port.isHeld());
    send("E\r");
    QTest::qWait(200);
    EXPECT_EQ(lines.size(), 4);
    port.setHeld(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines.size() == 5; }, 5000));
    EXPECT_EQ(lines.last(), QStringLiteral("E"));
    port.close();
    ::close(master);
}

class Links : public EngineSuite {
protected:
    QString callLine(int minute, int width = 0)
    {
        QString line = CallLine("01/31/2026", QStringLiteral("12:%1").arg(minute, 2, 10, QLatin1Char('0')).toLatin1(),
                                "101", "1", "5550000", "10", "", "ACCOUNT");
        return width ? line.leftJustified(width, QLatin1Char('x')) : line;
    }

    // The collector's link: TCP to 127.0.0.1 on `port`, lines ended by `eol` when given.
    void useTcp(const QString &port, const QString &eol = {})
    {
        CollectorSettings s = engine().settings();
        s.tcp.typeConnection = 1;
        s.tcp.ipAddress = QStringLiteral("127.0.0.1");
        s.tcp.tcpPort = port;
        if (!eol.isEmpty())
            s.tcp.eol = eol;
        engine().setSettings(s);
    }

    // The collector connects to `server` as to a PBX: the PBX's side of the connection.
    QTcpSocket *connectPbx(QTcpServer &server, const QString &eol = {})
    {
        useTcp(QString::number(server.serverPort()), eol);
        engine().startLink();
        if (!server.waitForNewConnection(5000))
            return nullptr;
        QTcpSocket *pbx = server.nextPendingConnection();
        if (!QTest::qWaitFor([&] { return m_memo.contains(QStringLiteral("Connected")); }, 5000))
            return nullptr;
        return pbx;
    }
};

TEST_F(Links, TcpLineModeRepliesRefusesAndReconnects)
{
    useTemplate(QStringLiteral("Panasonic"));
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket *pbx = connectPbx(server, QStringLiteral("#13#10"));
    ASSERT_NE(pbx, nullptr);

    const QString good = callLine(1);
    ASSERT_GE(good.size(), 60);
    pbx->write(QByteArray("STATION MESSAGE DETAIL RECORDING (SMDR) = HEADER LINE ----------------\r\n") +
               good.toLatin1() + "\r\n" + QByteArray(59, '1') + "\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileLines(QStringLiteral("trash.log")).size() == 2; }, 5000));
    EXPECT_EQ(fileLines(QStringLiteral("real.log")).join(QLatin1Char('|')).toStdString(), good.toStdString());
    EXPECT_EQ(fileLines(QStringLiteral("atsLog.log")).size(), 3 + 3); // each block with its own line end
    EXPECT_EQ(count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pbx->bytesAvailable() >= 8; }, 5000));
    EXPECT_EQ(pbx->readAll(), QByteArray("#13#10\r\n")); // one reply, after the accepted line only

    // The PBX drops the connection: the link comes back by itself.
    pbx->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 12000));
    pbx = server.nextPendingConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pbx->state() == QAbstractSocket::ConnectedState; }, 2000));
    QTest::qWait(100);
    pbx->write(callLine(2).toLatin1() + "\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() == 2; }, 5000));
    engine().stopLink();
}

// Lines the PBX sent just before the collector stops (its event loop busy, as during a
// shutdown) are still read and stored, not dropped with the connection.
TEST_F(Links, TcpLinesWaitingAtStopAreStored)
{
    useTemplate(QStringLiteral("Panasonic"));
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket *pbx = connectPbx(server);
    ASSERT_NE(pbx, nullptr);

    pbx->write(callLine(3).toLatin1() + "\r\n" + callLine(4).toLatin1() + "\r\n" + callLine(5).toLatin1() + "\r\n");
    ASSERT_TRUE(pbx->waitForBytesWritten(5000));
    QThread::msleep(200); // the lines reach the collector's socket; its event loop does not run
    EXPECT_EQ(count(), 0);
    engine().stopLink();
    EXPECT_EQ(count(), 3);
}

// Garbage on the link (a long run without line end) is in atsLog.log as received; smdr.log
// tells it once with a count instead of once per piece, and the line after it is stored.
TEST_F(Links, TcpGarbageIsLoggedWithACount)
{
    useTemplate(QStringLiteral("Panasonic"));
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket *pbx = connectPbx(server);
    ASSERT_NE(pbx, nullptr);
    constexpr int kPieces = 20;
    pbx->write(QByteArray(kPieces * 1023, 'z') + callLine(6).toLatin1() + "\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() == 1; }, 5000));
    EXPECT_EQ(fileLines(QStringLiteral("atsLog.log")).filter(QString(1023, QLatin1Char('z'))).size(), kPieces);
    EXPECT_TRUE(fileLines(QStringLiteral("trash.log")).isEmpty());
    engine().shutdown();
    const QStringList log = fileLines(QStringLiteral("smdr.log"));
    const QString entry = Utf("Данные АТС без признака конца строки (1023 байт и более), записаны в atsLog.log");
    ASSERT_EQ(log.filter(entry).size(), 2) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.filter(entry)[1].contains(QStringLiteral(": %1 — ").arg(kPieces - 1)))
        << log.filter(entry)[1].toStdString();
}

TEST_F(Links, SerialLinkThroughPseudoTerminal)
{
    useTemplate(QStringLiteral("Panasonic"));
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    CollectorSettings s = engine().settings();
    s.tcp.typeConnection = 0;
    s.serial.device = QString::fromLocal8Bit(ptsname(master));
    s.serial.lineFeedDelay = 1;
    engine().setSettings(s);
    QStringList shown;
    QObject::connect(&engine(), &CollectorEngine::lineShown, &engine(), [&](const QString &l) { shown << l; });
    engine().startLink();
    ASSERT_TRUE(engine().serial().isOpen()) << m_memo.join(QLatin1Char('\n')).toStdString();

    auto send = [&](const QByteArray &bytes) {
        ASSERT_EQ(::write(master, bytes.constData(), bytes.size()), bytes.size());
    };
    const QString a = callLine(1), b = callLine(2, 249), c = callLine(3, 250);
    send(a.left(10).toLatin1());
    QTest::qWait(50);
    send(a.mid(10).toLatin1() + "\n\r" + b.toLatin1() + "\r" + c.toLatin1() + "\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() == 3; }, 5000));
    EXPECT_EQ(fileLines(QStringLiteral("ComPort.log")), (QStringList{a, b, c.left(120)}));
    EXPECT_EQ(shown, (QStringList{a, b})); // the cut line is not shown

    // A failed database check closes the port; it opens again once the database answers.
    CollectorSettings dead = s;
    dead.connection.host = QStringLiteral("127.0.0.1");
    dead.connection.port = 1;
    dead.connection.socket.clear();
    engine().setSettings(dead);
    engine().database().disconnect();
    engine().write_to_mysql(callLine(4), engine().CurrentTemplate().ats_name);
    EXPECT_FALSE(engine().serial().isOpen());
    EXPECT_EQ(engine().spool().lines().size(), 1);
    engine().setSettings(s);
    engine().supervise();
    EXPECT_TRUE(engine().serial().isOpen());
    EXPECT_TRUE(engine().spool().isEmpty());
    EXPECT_EQ(count(), 4);

    // A PBX that ends its lines with LF alone: the line is taken once no CR came for a second.
    send(callLine(5).toLatin1() + "\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() == 5; }, 5000));
    // A run without any line end is cut, logged and kept in ComPort.log, not parsed.
    send(QByteArray(1100, 'z'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileLines(QStringLiteral("ComPort.log")).size() == 5; }, 5000));
    EXPECT_EQ(fileLines(QStringLiteral("ComPort.log")).last(), QString(1023, QLatin1Char('z')));
    EXPECT_EQ(fileLines(QStringLiteral("smdr.log"))
                  .filter(Utf("Ошибка ком порта: 1023 байт без признака конца строки, записаны в ComPort.log"))
                  .size(),
              1);
    EXPECT_EQ(engine().serial().pending(), QByteArray(77, 'z'));
    EXPECT_EQ(count(), 5);
    engine().stopLink();
    ::close(master);
}

TEST_F(Links, TcpReconnectFailuresGiveABalloon)
{
    quint16 unused = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        unused = probe.serverPort();
    }
    const struct {
        QString port;
        QString reason;
    } cases[] = {
        {QString::number(unused), QString()},                                         // nobody listens
        {QStringLiteral("abc"), QStringLiteral("Неверный номер TCP порта: \"abc\"")}, // cannot even try
    };
    for (const auto &c : cases) {
        useTcp(c.port);
        QSignalSpy balloons(&engine(), &CollectorEngine::balloon);
        QStringList states;
        const QMetaObject::Connection watch =
            QObject::connect(&engine(), &CollectorEngine::linkState, &engine(), [&](const QString &t) { states << t; });

        // The attempt at the start is told in the memo; the timer's attempts also with a balloon.
        engine().startLink();
        ASSERT_TRUE(QTest::qWaitFor([&] { return states.contains(QStringLiteral("Нет подключения")); }, 5000))
            << c.port.toStdString();
        EXPECT_EQ(balloons.count(), 0);
        states.clear();
        engine().supervise();
        ASSERT_TRUE(QTest::qWaitFor([&] { return balloons.count() == 1; }, 5000)) << c.port.toStdString();
        EXPECT_EQ(balloons[0][0].toString(), QStringLiteral("Phone Brenvik"));
        EXPECT_TRUE(balloons[0][1].toString().startsWith(QStringLiteral("Ошибка подключения: ") + c.reason))
            << balloons[0][1].toString().toStdString();
        EXPECT_TRUE(balloons[0][2].toBool()); // the error icon
        EXPECT_EQ(states.value(states.size() - 1), QStringLiteral("Нет подключения"));
        const QStringList logged =
            fileLines(QStringLiteral("smdr.log")).filter(QStringLiteral(", Ошибка подключения: "));
        ASSERT_EQ(logged.size(), 1) << c.port.toStdString();
        EXPECT_TRUE(logged[0].endsWith(balloons[0][1].toString())) << logged[0].toStdString();
        engine().stopLink();
        QObject::disconnect(watch);
        QFile::remove(folder() + QStringLiteral("smdr.log"));
    }
}

} // namespace collection
