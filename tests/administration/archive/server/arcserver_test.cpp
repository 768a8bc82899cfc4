// The archive server over a real socket on the loopback address: answers, messages
// split and joined, broken frames, peers that may not connect, idle and surplus
// connections, and the commands that stop it.
#include "administration/archive/server/arcserver.h"
#include "shared/core/cp1251.h"
#include "testclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace archive {

namespace {

// Runs the server inside the test process and talks to it through real sockets, so the waits must
// keep the event loop turning for both sides. A test first adjusts the shared settings and then
// calls start(), because the server is constructed from them at that point. The outcome is read in
// three places: the replies a client received, the state of its connection, and the log file. The
// log has a folder of its own, which keeps it out of the archive folder, where one empty file
// stands in for an archive.
class ArcServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_settings.port = 0; // any free port
        m_settings.archiveFolder = m_dir.path();
        QFile f(m_dir.filePath(QStringLiteral("cdr_0703151230.zip")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    std::unique_ptr<ArcServer> start()
    {
        auto server = std::make_unique<ArcServer>(m_settings, ServerLog(LogFile(logPath())));
        QString error;
        // EXPECT, since this method returns a value: after a failure the server is still returned,
        // and the test fails later at its first connection.
        EXPECT_TRUE(server->start(&error)) << error.toStdString();
        return server;
    }
    QString logPath() const { return m_log.filePath(QStringLiteral("arcserver.log")); }
    QString log() const
    {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? cp1251::decode(f.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_log;
    ArcServerSettings m_settings;
};

} // namespace

TEST_F(ArcServerTest, AnswersTheTestAndTheListWhateverTheReadsAre)
{
    auto server = start();
    TestClient client(server->serverPort());
    ASSERT_TRUE(client.connected());

    client.send(EncodeMessage(cmdTest, QStringLiteral("Тест соединения.")));
    ASSERT_TRUE(client.waitForReplies(1));
    EXPECT_EQ(client.received[0].code, rplConnected);

    // Two commands in one write, then one cut in two writes.
    client.send(EncodeMessage(cmdListArchives) + EncodeMessage(0x7777));
    const QByteArray split = EncodeMessage(cmdArchiveSize, QStringLiteral("cdr_0703151230.zip"));
    // Five bytes are the four of the code and the first of the length, so the cut falls inside the
    // header. Handling events in between gives the server a chance to read that part by itself.
    client.send(split.left(5));
    QCoreApplication::processEvents();
    client.send(split.mid(5));
    // The count includes the reply to the test command above, so the three new replies are numbers
    // 1 to 3, in the order the commands were sent.
    ASSERT_TRUE(client.waitForReplies(4));
    EXPECT_EQ(client.received[1], (ArcMessage{cmdListArchives, "0001cdr_0703151230.zip;"}));
    EXPECT_EQ(client.received[2].code, rplUnknownCommand);
    EXPECT_EQ(client.received[3].code, cmdArchiveSize);
    EXPECT_FALSE(client.closed);

    // Every command is logged with the peer's address.
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1: команда 0x10007 тест соединения \"Тест соединения.\"")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1: команда 0x40009 список архивов"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1: команда 0x7777 неизвестная команда"))) << text.toStdString();
}

TEST_F(ArcServerTest, ABrokenFrameClosesItsConnectionOnly)
{
    // Has to be set before start(), which hands the settings to the server.
    m_settings.maxMessageBytes = 1000;
    auto server = start();
    // A frame begins with the code and then the length of the text, each four bytes with the
    // lowest first. 07000100 is thus 0x10007, the test command, and e9030000 is 0x3E9, or 1001.
    // The length is signed: ffffffff is -1, and 000000f0 is negative as well.
    const QByteArray frames[] = {
        QByteArray::fromHex("07000100ffffffff"),                                // negative length
        QByteArray::fromHex("07000100e9030000"),                                // 1001 bytes: one past the limit
        QByteArray::fromHex("07000100ffffff7f") + QByteArray(64, 'x'),          // the largest length there is
        EncodeMessage(cmdTest, "ok") + QByteArray::fromHex("07000100000000f0"), // after a good one
    };
    for (const QByteArray &frame : frames) {
        TestClient client(server->serverPort());
        ASSERT_TRUE(client.connected());
        client.send(frame);
        EXPECT_TRUE(client.waitForClose()) << frame.toHex().toStdString();
        // The last frame starts with a valid command, which may be answered before the broken part
        // closes the connection. One reply is allowed but not required.
        EXPECT_LE(client.received.size(), 1);
    }
    EXPECT_TRUE(log().contains(QStringLiteral("Неверная длина сообщения"))) << log().toStdString();

    // The server goes on: a text right at the limit is taken.
    TestClient client(server->serverPort());
    ASSERT_TRUE(client.connected());
    // Exactly 1000 bytes, the limit itself. The answer complains about the name, which shows that
    // the text passed the length check and reached the command.
    client.send(EncodeMessage(ArcMessage{cmdArchiveSize, QByteArray(1000, 'a')}));
    ASSERT_TRUE(client.waitForReplies(1));
    EXPECT_EQ(client.received[0].code, cmdArchiveSize);
    EXPECT_TRUE(cp1251::decode(client.received[0].text).startsWith(QStringLiteral("Недопустимое имя архива")));
    EXPECT_FALSE(client.closed);
}

// A flood of bad frames or unknown commands is logged once with a count, not once per
// frame: every one is still answered or refused, and the log stays small.
TEST_F(ArcServerTest, FloodsOfBadFramesAndUnknownCommandsAreLoggedWithACount)
{
    m_settings.maxMessageBytes = 1000;
    auto server = start();
    constexpr int kCommands = 2000, kBroken = 30;
    {
        TestClient client(server->serverPort());
        ASSERT_TRUE(client.connected());
        QByteArray flood;
        for (int i = 0; i < kCommands; ++i)
            flood += EncodeMessage(ArcMessage{0x7777, QByteArray(300, 'z')});
        client.send(flood);
        ASSERT_TRUE(client.waitForReplies(kCommands));
        EXPECT_EQ(client.received.last().code, rplUnknownCommand);
    }
    for (int i = 0; i < kBroken; ++i) {
        TestClient client(server->serverPort());
        ASSERT_TRUE(client.connected());
        client.send(QByteArray::fromHex("07000100ffffffff"));
        ASSERT_TRUE(client.waitForClose());
    }
    server.reset(); // the counts are written when it stops
    const QStringList lines = log().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const auto count = [&](const QString &part) { return lines.filter(part).size(); };
    EXPECT_EQ(count(QStringLiteral("команда 0x7777 неизвестная команда")), 2);
    EXPECT_EQ(count(QStringLiteral("Повторов за ")), 3);
    EXPECT_EQ(count(QStringLiteral(": %1 — 127.0.0.1: команда 0x7777").arg(kCommands - 1)), 1);
    EXPECT_EQ(count(QStringLiteral(": %1 — 127.0.0.1: ответ").arg(kCommands - 1)), 1);
    EXPECT_EQ(count(QStringLiteral("Неверная длина сообщения")), 2);
    EXPECT_EQ(count(QStringLiteral(": %1 — 127.0.0.1: Неверная длина сообщения").arg(kBroken - 1)), 1);
    EXPECT_LT(QFileInfo(logPath()).size(), 20000) << log().toStdString();
}

TEST_F(ArcServerTest, APeerOutsideTheAllowedListIsRefusedAndLogged)
{
    // A prefix of 32 bits admits that single address, so the loopback address the client comes
    // from isn't covered.
    m_settings.allowedPeers = {qMakePair(QHostAddress(QStringLiteral("10.9.9.9")), 32)};
    auto server = start();
    TestClient client(server->serverPort());
    // The system completes the connection; the server then drops it unanswered.
    ASSERT_TRUE(waitFor([&] { return client.socket.state() == QAbstractSocket::ConnectedState || client.closed; }));
    if (!client.closed)
        client.send(EncodeMessage(cmdTest, QStringLiteral("Тест соединения.")));
    EXPECT_TRUE(client.waitForClose());
    EXPECT_TRUE(client.received.isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("Отказано в подключении с адреса 127.0.0.1"))) << log().toStdString();
    // No command may appear in the log: the peer is turned away before anything it sends is
    // carried out.
    EXPECT_FALSE(log().contains(QStringLiteral("команда"))) << log().toStdString();
}

TEST_F(ArcServerTest, IdleAndSurplusConnectionsAreClosed)
{
    m_settings.idleTimeoutSec = 1;
    m_settings.maxClients = 1;
    auto server = start();
    TestClient first(server->serverPort());
    ASSERT_TRUE(first.connected());
    // The client can be connected before the server has taken the connection over. Without this
    // wait the second client might be the one that gets the only place.
    ASSERT_TRUE(waitFor([&] { return server->clientCount() == 1; }));

    TestClient second(server->serverPort());
    EXPECT_TRUE(second.waitForClose());
    // A surplus client is told why before it is dropped, unlike a peer that isn't allowed, which
    // gets no answer.
    ASSERT_EQ(second.received.size(), 1);
    EXPECT_EQ(second.received[0].code, rplText);
    EXPECT_TRUE(cp1251::decode(second.received[0].text).startsWith(QStringLiteral("Сервер архивации занят")));

    // The first client has sent nothing, so the one-second idle limit closes it, with a closing
    // message first.
    EXPECT_TRUE(first.waitForClose());
    EXPECT_EQ(first.received.value(0).code, rplClosed);
    EXPECT_EQ(server->clientCount(), 0);
}

TEST_F(ArcServerTest, TheClientCanStopTheNetworkOrTheProgram)
{
    auto server = start();
    bool quit = false;
    // The server only emits a signal, and ending the program is left to whoever receives it. Here
    // it just sets a flag, so the server keeps running for the second half.
    QObject::connect(server.get(), &ArcServer::quitRequested, [&] { quit = true; });
    {
        TestClient client(server->serverPort());
        ASSERT_TRUE(client.connected());
        client.send(EncodeMessage(cmdCloseServer));
        EXPECT_TRUE(client.waitForClose());
        EXPECT_EQ(client.received.value(0).code, cmdCloseServer);
        EXPECT_TRUE(waitFor([&] { return quit; }));
    }
    {
        // A new connection succeeds, so the command above didn't stop the listening. This half has
        // to come last, because after it the server takes no more connections.
        TestClient client(server->serverPort());
        ASSERT_TRUE(client.connected());
        client.send(EncodeMessage(cmdStopNetwork));
        EXPECT_TRUE(client.waitForClose());
        EXPECT_EQ(client.received.value(0).code, rplClosed);
        EXPECT_FALSE(server->isListening());
    }
}

} // namespace archive
