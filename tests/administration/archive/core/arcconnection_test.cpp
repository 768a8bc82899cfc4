// The remote archive client's connection against a local stand-in server: the login
// before any command (a wrong key, a server that cannot prove the key), whole messages
// out of split and joined reads, commands on a connection that is not open, a broken
// frame that closes the connection.
#include "administration/archive/core/arcconnection.h"
#include "fakearcserver.h"
#include "shared/core/cp1251.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace archive {

namespace {

// A connection with every signal recorded.
struct Client {
    ArcConnection connection;
    QList<ArcMessage> messages;
    QStringList events;

    explicit Client(const QString &key = kFakeServerKey)
    {
        connection.setKey(key);
        QObject::connect(&connection, &ArcConnection::connected, [this] { events << QStringLiteral("connected"); });
        QObject::connect(&connection, &ArcConnection::loginFailed,
                         [this](const QString &why) { events << QStringLiteral("login failed: ") + why; });
        QObject::connect(&connection, &ArcConnection::disconnected,
                         [this] { events << QStringLiteral("disconnected"); });
        QObject::connect(&connection, &ArcConnection::failed, [this] { events << QStringLiteral("failed"); });
        QObject::connect(&connection, &ArcConnection::streamBroken,
                         [this](const QString &e) { events << QStringLiteral("broken: ") + e; });
        QObject::connect(&connection, &ArcConnection::messageReceived, [this](const ArcMessage &m) { messages << m; });
    }
    bool openTo(FakeArcServer &server)
    {
        connection.open(QStringLiteral("127.0.0.1"), server.port());
        return QTest::qWaitFor([this] { return connection.isConnected(); }, 5000) && server.waitForClient();
    }
    bool waitForMessages(qsizetype count)
    {
        return QTest::qWaitFor([this, count] { return messages.size() >= count; }, 5000);
    }
    bool waitForEvent(const QString &event)
    {
        return QTest::qWaitFor([this, event] { return events.contains(event); }, 5000);
    }
};

ArcMessage text(qint32 code, const QString &s)
{
    return ArcMessage{code, cp1251::encode(s)};
}

} // namespace

TEST(ArcConnection, CommandsGoOnlyAfterBothSidesProvedTheKey)
{
    // The right key: connected only once the server has proved the key in turn.
    {
        FakeArcServer server;
        Client client;
        ASSERT_TRUE(client.connection.open(QStringLiteral("127.0.0.1"), server.port()));
        EXPECT_FALSE(client.connection.send(cmdListArchives));
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.connection.isConnected(); }, 5000));
        EXPECT_TRUE(server.loggedIn());
        EXPECT_EQ(client.events, QStringList{QStringLiteral("connected")});
        EXPECT_TRUE(client.connection.send(cmdListArchives));
        ASSERT_TRUE(server.waitForReceived(1));
        EXPECT_EQ(server.received, QList<ArcMessage>{(ArcMessage{cmdListArchives, {}})});
    }
    // A wrong key: the server's refusal, never "connected", nothing sent.
    {
        FakeArcServer server;
        Client client(QStringLiteral("another-key-of-the-admin"));
        ASSERT_TRUE(client.connection.open(QStringLiteral("127.0.0.1"), server.port()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client.events.isEmpty(); }, 5000));
        EXPECT_EQ(client.events,
                  QStringList{QStringLiteral("login failed: ") + QStringLiteral("неверный ключ сервера архивации")});
        EXPECT_EQ(client.connection.state(), ArcConnection::State::NotConnected);
        EXPECT_FALSE(client.connection.send(cmdListArchives));
        EXPECT_TRUE(server.waitForClientGone());
        EXPECT_TRUE(server.received.isEmpty());
    }
    // A server that takes the proof but cannot prove the key itself is left at once.
    {
        FakeArcServer server;
        server.setLogin(FakeArcServer::Login::WrongProof);
        Client client;
        ASSERT_TRUE(client.connection.open(QStringLiteral("127.0.0.1"), server.port()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client.events.isEmpty(); }, 5000));
        ASSERT_EQ(client.events.size(), 1);
        EXPECT_TRUE(client.events[0].startsWith(QStringLiteral("login failed: сервер не подтвердил")))
            << client.events[0].toStdString();
        EXPECT_FALSE(client.connection.isConnected());
        EXPECT_TRUE(server.waitForClientGone());
        EXPECT_TRUE(server.received.isEmpty());
    }
    // No key, or one too short: nothing is opened.
    for (const QString &key : {QString(), QStringLiteral("short")}) {
        FakeArcServer server;
        Client client(key);
        EXPECT_FALSE(client.connection.open(QStringLiteral("127.0.0.1"), server.port()));
        EXPECT_EQ(client.connection.state(), ArcConnection::State::NotConnected);
        QTest::qWait(50);
        EXPECT_EQ(server.accepted(), 0);
    }
}

TEST(ArcConnection, RepliesComeOutWholeHoweverTheBytesArrive)
{
    FakeArcServer server;
    ASSERT_TRUE(server.listening());
    Client client;
    ASSERT_TRUE(client.openTo(server));
    EXPECT_EQ(client.events, QStringList{QStringLiteral("connected")});

    const ArcMessage connected = text(rplConnected, QStringLiteral("соединение установлено"));
    const ArcMessage list = text(cmdListArchives, QStringLiteral("0002cdr_0703151230.zip;cdr.sql;"));
    const ArcMessage wait{rplWait, {}};
    const ArcMessage size = text(cmdArchiveSize, QStringLiteral("Размер архива: 12 Мб"));

    // One message in three pieces, the header itself cut in two; the client must not
    // take a piece for a message.
    const QByteArray first = EncodeMessage(connected);
    server.sendRaw(first.left(3));
    QTest::qWait(50);
    server.sendRaw(first.mid(3, 7));
    QTest::qWait(50);
    EXPECT_TRUE(client.messages.isEmpty());
    server.sendRaw(first.mid(10));
    ASSERT_TRUE(client.waitForMessages(1));

    // Three in one write, the last one's end in the next.
    const QByteArray last = EncodeMessage(size);
    server.sendRaw(EncodeMessage(list) + EncodeMessage(wait) + last.left(9));
    ASSERT_TRUE(client.waitForMessages(3));
    QTest::qWait(50);
    EXPECT_EQ(client.messages.size(), 3);
    server.sendRaw(last.mid(9));
    ASSERT_TRUE(client.waitForMessages(4));
    EXPECT_EQ(client.messages, (QList<ArcMessage>{connected, list, wait, size}));
    EXPECT_TRUE(client.connection.isConnected());
}

TEST(ArcConnection, CommandsReachTheServerAsWholeMessages)
{
    FakeArcServer server;
    Client client;
    ASSERT_TRUE(client.openTo(server));
    EXPECT_TRUE(client.connection.send(cmdTest, QStringLiteral("Тест соединения.")));
    EXPECT_TRUE(client.connection.send(cmdListArchives));
    EXPECT_TRUE(client.connection.send(cmdDeleteArchive, QStringLiteral("cdr_0703151230.zip")));
    ASSERT_TRUE(server.waitForReceived(3));
    EXPECT_EQ(server.received,
              (QList<ArcMessage>{text(cmdTest, QStringLiteral("Тест соединения.")), ArcMessage{cmdListArchives, {}},
                                 text(cmdDeleteArchive, QStringLiteral("cdr_0703151230.zip"))}));
    // Code page 1251 on the wire: one byte per Cyrillic letter.
    EXPECT_EQ(server.received[0].text.size(), QStringLiteral("Тест соединения.").size());
}

TEST(ArcConnection, NothingIsSentUnlessTheConnectionIsOpen)
{
    // Never opened.
    {
        Client client;
        EXPECT_EQ(client.connection.state(), ArcConnection::State::NotConnected);
        EXPECT_FALSE(client.connection.send(cmdListArchives));
    }
    // Nobody listens on the port: opening fails, no disconnect is reported.
    {
        quint16 freePort = 0;
        {
            FakeArcServer gone;
            freePort = gone.port();
        }
        Client client;
        client.connection.open(QStringLiteral("127.0.0.1"), freePort);
        EXPECT_EQ(client.connection.state(), ArcConnection::State::Connecting);
        EXPECT_FALSE(client.connection.send(cmdListArchives));
        ASSERT_TRUE(client.waitForEvent(QStringLiteral("failed")));
        EXPECT_EQ(client.events, QStringList{QStringLiteral("failed")});
        EXPECT_EQ(client.connection.state(), ArcConnection::State::NotConnected);
        EXPECT_FALSE(client.connection.send(cmdListArchives));
    }
    // Closed by the server, then by the client: a plain disconnect, no failure; the
    // connection opens again afterwards.
    {
        FakeArcServer server;
        Client client;
        ASSERT_TRUE(client.openTo(server));
        server.closeClient();
        ASSERT_TRUE(client.waitForEvent(QStringLiteral("disconnected")));
        EXPECT_EQ(client.events, (QStringList{QStringLiteral("connected"), QStringLiteral("disconnected")}));
        EXPECT_FALSE(client.connection.send(cmdListArchives));

        ASSERT_TRUE(client.openTo(server));
        EXPECT_EQ(server.accepted(), 2);
        client.connection.close();
        EXPECT_FALSE(client.connection.send(cmdListArchives));
        ASSERT_TRUE(server.waitForClientGone());
        EXPECT_EQ(client.events.count(QStringLiteral("disconnected")), 2);
        EXPECT_FALSE(client.events.contains(QStringLiteral("failed")));
        EXPECT_TRUE(server.received.isEmpty());
    }
}

TEST(ArcConnection, ABrokenFrameClosesTheConnectionAfterTheWholeOnes)
{
    FakeArcServer server;
    Client client;
    ASSERT_TRUE(client.openTo(server));
    // A whole message, then a header whose length is negative, then bytes that must not
    // be read as anything.
    QByteArray bad = EncodeMessage(ArcMessage{rplText, "x"});
    bad[4] = char(0xFF);
    bad[5] = char(0xFF);
    bad[6] = char(0xFF);
    bad[7] = char(0xFF);
    server.sendRaw(EncodeMessage(ArcMessage{rplWait, {}}) + bad + EncodeMessage(ArcMessage{rplText, "late"}));
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("disconnected")));
    EXPECT_EQ(client.messages, QList<ArcMessage>{(ArcMessage{rplWait, {}})});
    ASSERT_EQ(client.events.size(), 3);
    EXPECT_EQ(client.events[0], QStringLiteral("connected"));
    EXPECT_TRUE(client.events[1].startsWith(QStringLiteral("broken: ")) &&
                client.events[1].contains(QStringLiteral("-1")))
        << client.events[1].toStdString();
    EXPECT_EQ(client.events[2], QStringLiteral("disconnected"));
    EXPECT_EQ(client.connection.state(), ArcConnection::State::NotConnected);
    EXPECT_FALSE(client.connection.send(cmdListArchives));
    EXPECT_TRUE(server.waitForClientGone());
}

TEST(ArcConnection, AHandlerMayCloseTheConnectionWhileRepliesAreDelivered)
{
    FakeArcServer server;
    Client client;
    ASSERT_TRUE(client.openTo(server));
    QObject::connect(&client.connection, &ArcConnection::messageReceived, [&client] { client.connection.close(); });
    server.sendRaw(EncodeMessage(ArcMessage{rplWait, {}}) + EncodeMessage(ArcMessage{rplText, "after"}));
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("disconnected")));
    QTest::qWait(50);
    EXPECT_EQ(client.messages.size(), 1);
}

} // namespace archive
