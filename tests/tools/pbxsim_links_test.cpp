// pbxsim's link side: the growing file it rotates, and its Panasonic login against the
// collector's TCP link with the Panasonic preset.
#include "collection/core/tcpsource.h"
#include "pbxsim/simlinks.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace pbxsim {

TEST(PbxsimLinks, GrowingFileIsRotatedEveryNLines)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Master.csv");
    int n = 0;
    ASSERT_EQ(WriteGrowingFile(
                  path, 5, 2, [&] { return QByteArray::number(++n) + '\n'; }, [](qint64) {}),
              0);
    const auto text = [](const QString &p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    };
    EXPECT_EQ(text(path + QStringLiteral(".2")), QByteArray("1\n2\n"));
    EXPECT_EQ(text(path + QStringLiteral(".1")), QByteArray("3\n4\n"));
    EXPECT_EQ(text(path), QByteArray("5\n"));
}

TEST(PbxsimLinks, PanasonicLoginLetsTheCollectorsPresetIn)
{
    for (const char *password : {"PCCSMDR", "wrong"}) {
        SCOPED_TRACE(password);
        std::atomic<quint16> port{0};
        std::atomic<int> outcome{-1};
        // The simulated PBX blocks while it waits: it runs on a thread of its own.
        std::unique_ptr<QThread> pbx(QThread::create([&] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost);
            port = server.serverPort();
            if (!server.waitForNewConnection(10000)) {
                outcome = 0;
                return;
            }
            QTcpSocket *client = server.nextPendingConnection();
            const bool in = PanasonicLogin(*client, QStringLiteral("PCCSMDR"), 5000);
            if (in)
                client->write("RECORD LINE\r\n");
            client->waitForBytesWritten(1000);
            outcome = in ? 1 : 0;
            client->waitForDisconnected(3000);
        }));
        pbx->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return port != 0; }, 5000));

        collection::TcpSource link;
        collection::TcpSettings t;
        t.ipAddress = QStringLiteral("127.0.0.1");
        t.tcpPort = QString::number(port);
        t.login.steps = collection::LoginPresets().first().steps;
        t.login.password = QString::fromLatin1(password);
        ASSERT_TRUE(link.setup(t));
        QList<QByteArray> received;
        QString failure;
        QObject::connect(&link, &collection::TcpSource::textReceived, &link,
                         [&](const QByteArray &b) { received << b; });
        QObject::connect(&link, &collection::TcpSource::loginFailed, &link, [&](const QString &r) { failure = r; });
        link.connectToPbx();
        const bool right = QByteArray(password) == "PCCSMDR";
        ASSERT_TRUE(QTest::qWaitFor([&] { return right ? !received.isEmpty() : !failure.isEmpty(); }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome != -1; }, 10000));
        EXPECT_EQ(outcome, right ? 1 : 0);
        if (right) {
            EXPECT_EQ(received, QList<QByteArray>{"RECORD LINE\r\n"});
        }
        link.disconnectFromPbx();
        pbx->wait();
    }
}

} // namespace pbxsim
