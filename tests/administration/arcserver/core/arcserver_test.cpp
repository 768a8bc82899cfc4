// The archive server over a real socket on the loopback address: the login with the
// server's key (nothing but the test without it, wrong and replayed proofs refused,
// Talvora's own connection end to end), answers, messages split and joined, broken
// frames, peers that may not connect, idle, slow and surplus connections, one address
// that may not take every slot, the commands that stop it, and the temporary files of
// a killed run removed at the start.
#include "administration/archive/core/arcconnection.h"
#include "administration/arcserver/core/arcserver.h"
#include "shared/core/cp1251.h"
#include "testclient.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace archive {

namespace {

const QString kKey = QStringLiteral("test-key-0123456789abcdef");

class ArcServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_settings.port = 0; // any free port
        m_settings.archiveFolder = m_dir.path();
        m_settings.key = kKey;
        m_settings.keyFile = m_log.filePath(QStringLiteral("arcserver.key"));
        m_settings.authFailureDelayMs = 100;
        QFile f(m_dir.filePath(QStringLiteral("cdr_0703151230.zip")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    std::unique_ptr<ArcServer> start()
    {
        auto server = std::make_unique<ArcServer>(m_settings, ServerLog(LogFile(logPath())));
        QString error;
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
    ASSERT_TRUE(client.login(kKey));

    client.send(EncodeMessage(cmdTest, QStringLiteral("Тест соединения.")));
    ASSERT_TRUE(client.waitForReplies(1));
    EXPECT_EQ(client.received[0].code, rplConnected);

    // Two commands in one write, then one cut in two writes.
    client.send(EncodeMessage(cmdListArchives) + EncodeMessage(0x7777));
    const QByteArray split = EncodeMessage(cmdArchiveSize, QStringLiteral("cdr_0703151230.zip"));
    client.send(split.left(5));
    QCoreApplication::processEvents();
    client.send(split.mid(5));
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
    m_settings.maxMessageBytes = 1000;
    auto server = start();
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
        EXPECT_LE(client.received.size(), 1);
    }
    EXPECT_TRUE(log().contains(QStringLiteral("Неверная длина сообщения"))) << log().toStdString();

    // The server goes on: a text right at the limit is taken.
    TestClient client(server->serverPort());
    ASSERT_TRUE(client.login(kKey));
    client.send(EncodeMessage(ArcMessage{cmdArchiveSize, QByteArray(1000, 'a')}));
    ASSERT_TRUE(client.waitForReplies(1));
    EXPECT_EQ(client.received[0].code, cmdArchiveSize);
    EXPECT_TRUE(cp1251::decode(client.received[0].text).startsWith(QStringLiteral("Недопустимое имя архива")));
    EXPECT_FALSE(client.closed);
}

TEST_F(ArcServerTest, APeerOutsideTheAllowedListIsRefusedAndLogged)
{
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
    EXPECT_FALSE(log().contains(QStringLiteral("команда"))) << log().toStdString();
}

TEST_F(ArcServerTest, WithoutTheLoginEveryCommandButTheTestGetsTheRefusalOnly)
{
    auto server = start();
    bool quit = false;
    QObject::connect(server.get(), &ArcServer::quitRequested, [&] { quit = true; });
    const QString archive = QStringLiteral("cdr_0703151230.zip");

    // The test is answered, and says what is missing; it reveals neither the database nor the folder.
    {
        TestClient client(server->serverPort());
        ASSERT_TRUE(client.connected());
        client.send(EncodeMessage(cmdTest, QStringLiteral("Тест соединения.")));
        ASSERT_TRUE(client.waitForReplies(1));
        EXPECT_EQ(client.received[0].code, rplConnected);
        const QString text = cp1251::decode(client.received[0].text);
        EXPECT_TRUE(text.contains(QStringLiteral("вход по ключу"))) << text.toStdString();
        EXPECT_FALSE(text.contains(m_dir.path())) << text.toStdString();
        EXPECT_FALSE(client.closed);
    }

    // Every other command, as an older Talvora sends it: one refusal, then the close;
    // nothing is done (the archive is still there, the server still listens).
    const qint32 commands[] = {cmdMakeArchive,   cmdStopNetwork,  cmdCloseServer, cmdListArchives,    cmdStartMySql,
                               cmdStopMySql,     cmdRestartMySql, cmdArchiveSize, cmdAllArchivesSize, cmdFreeSpace,
                               cmdDeleteArchive, cmdSqlDump,      cmdRestore,     cmdShutdown,        cmdReboot,
                               cmdMySqlStatus,   0x7777};
    for (const qint32 code : commands) {
        SCOPED_TRACE(code);
        TestClient client(server->serverPort());
        ASSERT_TRUE(client.connected());
        client.send(EncodeMessage(code, archive) + EncodeMessage(cmdListArchives));
        EXPECT_TRUE(client.waitForClose());
        ASSERT_EQ(client.received.size(), 1);
        EXPECT_EQ(client.received[0].code, rplText);
        EXPECT_TRUE(cp1251::decode(client.received[0].text)
                        .startsWith(QStringLiteral("Отказано: сервер архивации выполняет команды только после "
                                                   "входа по ключу сервера.")));
    }
    EXPECT_TRUE(QFile::exists(m_dir.filePath(archive)));
    EXPECT_TRUE(server->isListening());
    EXPECT_FALSE(quit);
    EXPECT_TRUE(log().contains(QStringLiteral("127.0.0.1: отказано во входе по ключу (команда без входа по ключу)")))
        << log().toStdString();
}

TEST_F(ArcServerTest, AWrongOrReplayedProofGetsTheRefusalOnlyAndIsLoggedWithThePeer)
{
    auto server = start();
    const QString archive = QStringLiteral("cdr_0703151230.zip");

    // A wrong key; the commands sent right behind the proof get nothing.
    {
        TestClient client(server->serverPort());
        ASSERT_TRUE(client.connected());
        ASSERT_FALSE(client.hello(NewArcNonce()).isEmpty());
        client.prove(QStringLiteral("not-the-key-0123456789"));
        client.send(EncodeMessage(cmdDeleteArchive, archive) + EncodeMessage(cmdListArchives));
        EXPECT_TRUE(client.waitForClose());
        ASSERT_EQ(client.received.size(), 2);
        EXPECT_EQ(client.received[1].code, rplAuthRefused);
        EXPECT_EQ(cp1251::decode(client.received[1].text), QStringLiteral("неверный ключ сервера архивации"));
    }
    // Steps out of order: a proof without a nonce, a second hello, a nonce that is none.
    const QList<QByteArray> broken = {
        EncodeMessage(ArcMessage{cmdAuthProof, ArcHexText(QByteArray(ArcProofBytes, 'p'))}),
        EncodeMessage(ArcMessage{cmdAuthHello, ArcHexText(NewArcNonce())}) +
            EncodeMessage(ArcMessage{cmdAuthHello, ArcHexText(NewArcNonce())}),
        EncodeMessage(ArcMessage{cmdAuthHello, "not hex"}),
    };
    for (const QByteArray &bytes : broken) {
        TestClient client(server->serverPort());
        ASSERT_TRUE(client.connected());
        client.send(bytes);
        EXPECT_TRUE(client.waitForClose());
        ASSERT_FALSE(client.received.isEmpty());
        EXPECT_EQ(client.received.last().code, rplAuthRefused);
    }

    // A proof recorded from a good login is worth nothing later: the server's nonce is new.
    QByteArray recordedNonce;
    QByteArray recordedServerNonce;
    QByteArray recordedProof;
    {
        TestClient client(server->serverPort());
        ASSERT_TRUE(client.connected());
        recordedNonce = NewArcNonce();
        recordedServerNonce = client.hello(recordedNonce);
        ASSERT_FALSE(recordedServerNonce.isEmpty());
        recordedProof = ClientProof(kKey, recordedServerNonce, recordedNonce);
        client.proveWith(recordedProof);
        ASSERT_TRUE(client.waitForReplies(2));
        EXPECT_EQ(client.received[1].code, cmdAuthProof);
    }
    {
        TestClient client(server->serverPort());
        ASSERT_TRUE(client.connected());
        const QByteArray fresh = client.hello(recordedNonce);
        ASSERT_FALSE(fresh.isEmpty());
        EXPECT_NE(fresh, recordedServerNonce);
        client.proveWith(recordedProof);
        client.send(EncodeMessage(cmdListArchives));
        EXPECT_TRUE(client.waitForClose());
        ASSERT_EQ(client.received.size(), 2);
        EXPECT_EQ(client.received[1].code, rplAuthRefused);
    }
    EXPECT_TRUE(QFile::exists(m_dir.filePath(archive)));
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1: отказано во входе по ключу (неверный ключ)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1: вход по ключу выполнен"))) << text.toStdString();
    // Neither the key nor a nonce or proof is logged.
    EXPECT_FALSE(text.contains(kKey));
    EXPECT_FALSE(text.contains(QString::fromLatin1(ArcHexText(recordedNonce))));
    EXPECT_FALSE(text.contains(QString::fromLatin1(ArcHexText(recordedProof))));
}

TEST_F(ArcServerTest, ARefusalWaitsWithoutHoldingUpTheOtherClients)
{
    m_settings.authFailureDelayMs = 600000; // longer than the test: the refusal is still pending at its end
    auto server = start();
    TestClient wrong(server->serverPort());
    ASSERT_TRUE(wrong.connected());
    ASSERT_FALSE(wrong.hello(NewArcNonce()).isEmpty());
    wrong.prove(QStringLiteral("not-the-key-0123456789"));
    ASSERT_TRUE(waitFor([&] { return log().contains(QStringLiteral("отказано во входе")); }));

    // Meanwhile another client logs in and is served.
    TestClient right(server->serverPort(), QHostAddress(QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(right.login(kKey));
    right.send(EncodeMessage(cmdListArchives));
    ASSERT_TRUE(right.waitForReplies(1));
    EXPECT_EQ(right.received[0], (ArcMessage{cmdListArchives, "0001cdr_0703151230.zip;"}));
    EXPECT_EQ(wrong.received.size(), 1); // its nonce only: the refusal has not come yet
    EXPECT_FALSE(wrong.closed);
}

TEST_F(ArcServerTest, TalvorasConnectionLogsInAndWorksEndToEnd)
{
    auto server = start();
    struct Outcome {
        bool connected = false;
        QString failure;
        QList<ArcMessage> replies;
    };
    const auto run = [&](const QString &key) {
        Outcome out;
        ArcConnection c;
        c.setKey(key);
        QObject::connect(&c, &ArcConnection::connected, [&] {
            out.connected = true;
            c.send(cmdListArchives);
        });
        QObject::connect(&c, &ArcConnection::loginFailed, [&](const QString &why) { out.failure = why; });
        QObject::connect(&c, &ArcConnection::messageReceived, [&](const ArcMessage &m) { out.replies << m; });
        EXPECT_TRUE(c.open(QStringLiteral("127.0.0.1"), server->serverPort()));
        waitFor([&] { return !out.failure.isEmpty() || !out.replies.isEmpty(); });
        return out;
    };
    const Outcome right = run(kKey);
    EXPECT_TRUE(right.connected);
    EXPECT_EQ(right.replies, QList<ArcMessage>{(ArcMessage{cmdListArchives, "0001cdr_0703151230.zip;"})});

    const Outcome wrong = run(QStringLiteral("test-key-0123456789abcdeF"));
    EXPECT_FALSE(wrong.connected);
    EXPECT_EQ(wrong.failure, QStringLiteral("неверный ключ сервера архивации"));
    EXPECT_TRUE(wrong.replies.isEmpty());
}

TEST_F(ArcServerTest, WithoutAKeyTheServerDoesNotStart)
{
    for (const QString &key : {QString(), QStringLiteral("short")}) {
        m_settings.key = key;
        ArcServer server(m_settings, ServerLog(LogFile(logPath())));
        QString error;
        EXPECT_FALSE(server.start(&error));
        EXPECT_FALSE(server.isListening());
        EXPECT_TRUE(error.startsWith(QStringLiteral("Сервер архивации не запущен: ключ сервера архивации")))
            << error.toStdString();
    }
}

TEST_F(ArcServerTest, IdleSlowAndSurplusConnectionsAreClosed)
{
    m_settings.authTimeoutSec = 1;
    m_settings.idleTimeoutSec = 1;
    m_settings.maxClients = 1;
    auto server = start();

    // Not logged in within the login's time: closed, whatever it sends meanwhile.
    TestClient first(server->serverPort());
    ASSERT_TRUE(first.connected());
    ASSERT_TRUE(waitFor([&] { return server->clientCount() == 1; }));
    first.send(EncodeMessage(cmdTest, QStringLiteral("Тест соединения.")));

    TestClient second(server->serverPort());
    EXPECT_TRUE(second.waitForClose());
    ASSERT_EQ(second.received.size(), 1);
    EXPECT_EQ(second.received[0].code, rplText);
    EXPECT_TRUE(cp1251::decode(second.received[0].text).startsWith(QStringLiteral("Сервер архивации занят")));

    EXPECT_TRUE(first.waitForClose());
    EXPECT_EQ(first.received.value(1).code, rplClosed);
    EXPECT_TRUE(waitFor([&] { return server->clientCount() == 0; }));
    EXPECT_TRUE(log().contains(QStringLiteral("127.0.0.1: подключение закрыто: вход по ключу не выполнен за 1 с")))
        << log().toStdString();

    // Logged in, then a byte now and then that never makes a whole command: closed.
    TestClient slow(server->serverPort());
    ASSERT_TRUE(slow.login(kKey));
    const QByteArray command = EncodeMessage(cmdListArchives);
    int sent = 0;
    EXPECT_TRUE(waitFor(
        [&] {
            if (!slow.closed && sent < command.size() - 1)
                slow.send(command.mid(sent++, 1));
            QThread::msleep(150);
            return slow.closed;
        },
        10000));
    EXPECT_LT(sent, command.size());
    EXPECT_EQ(slow.received.value(0).code, rplClosed);
    EXPECT_TRUE(log().contains(QStringLiteral("127.0.0.1: подключение закрыто: нет команд 1 с")))
        << log().toStdString();
}

TEST_F(ArcServerTest, OneAddressCannotTakeEverySlot)
{
    m_settings.maxClients = 3;
    m_settings.maxClientsPerPeer = 2;
    m_settings.allowedPeers << qMakePair(QHostAddress(QStringLiteral("127.0.0.2")), 32);
    auto server = start();
    TestClient a(server->serverPort());
    TestClient b(server->serverPort());
    ASSERT_TRUE(a.login(kKey));
    ASSERT_TRUE(b.login(kKey));

    TestClient third(server->serverPort());
    EXPECT_TRUE(third.waitForClose());
    ASSERT_EQ(third.received.size(), 1);
    EXPECT_TRUE(cp1251::decode(third.received[0].text)
                    .startsWith(QStringLiteral("Сервер архивации занят: слишком много подключений с вашего адреса")));
    EXPECT_TRUE(log().contains(QStringLiteral("Отказано в подключении с адреса 127.0.0.1: с этого адреса подключений "
                                              "уже 2 (MaxClientsPerPeer)")))
        << log().toStdString();

    // Another address of the list still gets the slot that is left; one outside the list never does.
    TestClient outside(server->serverPort(), QHostAddress(QStringLiteral("127.0.0.3")));
    EXPECT_TRUE(outside.waitForClose());
    EXPECT_TRUE(outside.received.isEmpty());
    TestClient other(server->serverPort(), QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(other.login(kKey));
    other.send(EncodeMessage(cmdListArchives));
    ASSERT_TRUE(other.waitForReplies(1));
    EXPECT_EQ(other.received[0].code, cmdListArchives);
    EXPECT_EQ(server->clientCount(), 3);
}

TEST_F(ArcServerTest, ALoggedInClientCanStopTheNetworkOrTheProgram)
{
    auto server = start();
    bool quit = false;
    QObject::connect(server.get(), &ArcServer::quitRequested, [&] { quit = true; });
    {
        TestClient client(server->serverPort());
        ASSERT_TRUE(client.login(kKey));
        client.send(EncodeMessage(cmdCloseServer));
        EXPECT_TRUE(client.waitForClose());
        EXPECT_EQ(client.received.value(0).code, cmdCloseServer);
        EXPECT_TRUE(waitFor([&] { return quit; }));
    }
    {
        TestClient client(server->serverPort());
        ASSERT_TRUE(client.login(kKey));
        client.send(EncodeMessage(cmdStopNetwork));
        EXPECT_TRUE(client.waitForClose());
        EXPECT_EQ(client.received.value(0).code, rplClosed);
        EXPECT_FALSE(server->isListening());
    }
}

TEST_F(ArcServerTest, TheTemporaryFilesOfAKilledRunAreRemovedAtTheStart)
{
    QTemporaryDir tmp;
    const QByteArray previousTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QStringList leftovers = {
        m_dir.filePath(QStringLiteral(".cdr_restore_a1B2c3.sql")),   // a restore's unpacked dump
        m_dir.filePath(QStringLiteral(".cdr_Zx81Qa.sql")),           // the folder probe of an archive run
        m_dir.filePath(QStringLiteral("cdr_0401271200.zip.k3Jd9a")), // an unfinished archive
        m_dir.filePath(QStringLiteral("cdr_0401271200.sql.Pq7LmN")), // an unfinished SQL dump
        m_dir.filePath(QStringLiteral(".cdr_Ab12Cd.zip")),           // an archive not yet given its name
        m_dir.filePath(QStringLiteral(".cdr_Ab12Cd.zip.k3Jd9a")),    // the packer's file of it
        m_dir.filePath(QStringLiteral(".talvora-load-Ab12Cd.cnf")),  // the restore account's password
        tmp.filePath(QStringLiteral("talvora-restore-Ab12Cd.cnf")),  // option files with the password
        tmp.filePath(QStringLiteral("talvora-dump-x9Y8z7.cnf")),
    };
    const QStringList kept = {
        m_dir.filePath(QStringLiteral("cdr_0703151230.zip")),
        m_dir.filePath(QStringLiteral("cdr_0401271200.sql")),
        m_dir.filePath(QStringLiteral("notes.txt")),
        m_dir.filePath(QStringLiteral(".other_a1B2c3.sql")),
        m_dir.filePath(QStringLiteral("billing_0401271200.zip.k3Jd9a")),
        tmp.filePath(QStringLiteral("talvora-other.cnf")),
    };
    for (const QString &path : leftovers + kept) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append)) << path.toStdString();
    }
    auto server = start();
    if (previousTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previousTmp);
    for (const QString &path : leftovers) {
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
        EXPECT_TRUE(log().contains(QStringLiteral("Удалён временный файл прерванной работы: ") + path))
            << log().toStdString();
    }
    for (const QString &path : kept)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

} // namespace archive
