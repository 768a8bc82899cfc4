// The archive server's settings file and the check of the peers that may connect.
#include "administration/arcserver/core/arcserversettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace archive {

namespace {

QString writeIni(const QTemporaryDir &dir, const QByteArray &text,
                 const QString &name = QStringLiteral("arcserver.ini"))
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

} // namespace

TEST(ArcServerSettings, AMissingFileGivesTheSafeDefaults)
{
    QTemporaryDir dir;
    QStringList problems;
    const ArcServerSettings s = ReadArcServerSettings(dir.filePath(QStringLiteral("none.ini")), &problems);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("не найден"))) << problems[0].toStdString();
    EXPECT_EQ(s.listenAddress, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(s.port, 49998);
    EXPECT_FALSE(s.allowShutdown);
    EXPECT_FALSE(s.allowReboot);
    EXPECT_EQ(s.service, QStringLiteral("mariadb"));
    EXPECT_EQ(s.database.database, QStringLiteral("cdr"));
    EXPECT_TRUE(s.archiveFolder.endsWith(QStringLiteral("/archives"))) << s.archiveFolder.toStdString();
}

TEST(ArcServerSettings, ValuesAreReadAndBrokenOnesFallBackWithALogLine)
{
    QTemporaryDir dir;
    const QString good = writeIni(dir, "[SERVER]\r\nListen=0.0.0.0\r\nPort=5000\r\n"
                                       "AllowedPeers=192.168.1.0/24, 10.0.0.7\r\nArchiveFolder=/srv/arc\r\n"
                                       "Service=mariadb@main\r\nIdleTimeoutSec=30\r\n"
                                       "[COMMANDS]\r\nShutdown=yes\r\nReboot=1\r\nDelete=off\r\n"
                                       "[CONNECT]\r\nhost=db.local\r\nport=3307\r\ndb=calls\r\nuser=arc\r\n"
                                       "password=se;cret\r\n");
    QStringList problems;
    ArcServerSettings s = ReadArcServerSettings(good, &problems);
    // The keys left out are named once, with the defaults in force.
    ASSERT_EQ(problems.size(), 1) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(problems[0].contains(QStringLiteral("нет ключей"))) << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains(QStringLiteral("[SERVER] MaxClients=4; "))) << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains(QStringLiteral("[COMMANDS] ServiceControl=1; "))) << problems[0].toStdString();
    EXPECT_FALSE(problems[0].contains(QStringLiteral("Port="))) << problems[0].toStdString();
    EXPECT_EQ(s.listenAddress, QHostAddress(QStringLiteral("0.0.0.0")));
    EXPECT_EQ(s.port, 5000);
    EXPECT_EQ(s.archiveFolder, QStringLiteral("/srv/arc"));
    EXPECT_EQ(s.service, QStringLiteral("mariadb@main"));
    EXPECT_EQ(s.idleTimeoutSec, 30);
    EXPECT_TRUE(s.allowShutdown);
    EXPECT_TRUE(s.allowReboot);
    EXPECT_FALSE(s.allowDelete);
    EXPECT_TRUE(s.allowRestore);
    EXPECT_EQ(s.database.host, QStringLiteral("db.local"));
    EXPECT_EQ(s.database.port, 3307);
    EXPECT_EQ(s.database.database, QStringLiteral("calls"));
    EXPECT_EQ(s.database.password, QStringLiteral("se;cret"));

    // Each broken value: its default and one line naming the key.
    const struct {
        const char *line;
        const char *key;
    } broken[] = {
        {"[SERVER]\nListen=localhost.example", "Listen"},
        {"[SERVER]\nPort=70000", "Port"},
        {"[SERVER]\nPort=abc", "Port"},
        {"[SERVER]\nAllowedPeers=everyone", "AllowedPeers"},
        {"[SERVER]\nService=--now mariadb", "Service"},
        {"[SERVER]\nIdleTimeoutSec=0", "IdleTimeoutSec"},
        {"[COMMANDS]\nShutdown=maybe", "Shutdown"},
        {"[CONNECT]\nport=-1", "port"},
    };
    for (const auto &c : broken) {
        problems.clear();
        s = ReadArcServerSettings(writeIni(dir, c.line, QStringLiteral("broken.ini")), &problems);
        ASSERT_FALSE(problems.isEmpty()) << c.line;
        EXPECT_TRUE(problems.first().contains(QString::fromLatin1(c.key) + QLatin1Char('='))) << c.line;
        const ArcServerSettings defaults;
        EXPECT_EQ(s.listenAddress, defaults.listenAddress) << c.line;
        EXPECT_EQ(s.port, defaults.port) << c.line;
        EXPECT_EQ(s.allowedPeers, defaults.allowedPeers) << c.line;
        EXPECT_EQ(s.service, defaults.service) << c.line;
        EXPECT_FALSE(s.allowShutdown) << c.line;
        EXPECT_EQ(s.database.port, 3306) << c.line;
    }

    // The password in a file others can read is worth a warning.
    QFile::setPermissions(good, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    problems.clear();
    ReadArcServerSettings(good, &problems);
    EXPECT_EQ(problems.filter(QStringLiteral("chmod 600")).size(), 1) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST(ArcServerSettings, TheSampleFileReadsCleanlyWithTheDefaults)
{
    QStringList problems;
    const QString sample = QStringLiteral(PBX_SOURCE_DIR "/dist/arcserver.ini");
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("arcserver.ini"));
    ASSERT_TRUE(QFile::copy(sample, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    const ArcServerSettings s = ReadArcServerSettings(copy, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    const ArcServerSettings defaults;
    EXPECT_EQ(s.listenAddress, defaults.listenAddress);
    EXPECT_EQ(s.port, defaults.port);
    EXPECT_EQ(s.allowedPeers, defaults.allowedPeers);
    EXPECT_EQ(s.service, defaults.service);
    EXPECT_EQ(s.authTimeoutSec, defaults.authTimeoutSec);
    EXPECT_EQ(s.idleTimeoutSec, defaults.idleTimeoutSec);
    EXPECT_EQ(s.maxMessageBytes, defaults.maxMessageBytes);
    EXPECT_EQ(s.maxClients, defaults.maxClients);
    EXPECT_EQ(s.maxClientsPerPeer, defaults.maxClientsPerPeer);
    EXPECT_EQ(s.keyFile, dir.filePath(QStringLiteral("arcserver.key")));
    EXPECT_EQ(s.allowShutdown, defaults.allowShutdown);
    EXPECT_EQ(s.allowReboot, defaults.allowReboot);
    EXPECT_EQ(s.allowServiceControl, defaults.allowServiceControl);
    EXPECT_EQ(s.allowRestore, defaults.allowRestore);
    EXPECT_EQ(s.allowDelete, defaults.allowDelete);
    EXPECT_EQ(s.allowStopServer, defaults.allowStopServer);
}

TEST(ArcServerSettings, OnlyTheAllowedPeersMayConnect)
{
    ArcServerSettings loopback;
    ArcServerSettings single;
    single.allowedPeers = {qMakePair(QHostAddress(QStringLiteral("127.0.0.5")), 32)};
    ArcServerSettings lan;
    lan.allowedPeers = {QHostAddress::parseSubnet(QStringLiteral("192.168.1.0/24")),
                        qMakePair(QHostAddress(QStringLiteral("10.0.0.7")), 32)};
    const struct {
        const ArcServerSettings *settings;
        const char *peer;
        bool allowed;
    } cases[] = {
        {&loopback, "127.0.0.1", true},
        {&loopback, "::1", true},
        {&loopback, "::ffff:127.0.0.1", true}, // an IPv4 peer on a dual-stack socket
        {&loopback, "127.0.0.2", false},
        {&loopback, "::ffff:127.0.0.2", false},
        {&loopback, "::127.0.0.1", false}, // IPv4-compatible, not mapped: another address
        {&single, "127.0.0.5", true},      // exactly the address of the list
        {&single, "::ffff:127.0.0.5", true},
        {&single, "127.0.0.6", false},
        {&single, "127.0.0.1", false},
        {&single, "127.0.0.50", false},
        {&loopback, "192.168.1.10", false},
        {&lan, "192.168.1.77", true},
        {&lan, "::ffff:192.168.1.77", true},
        {&lan, "192.168.2.77", false},
        {&lan, "10.0.0.7", true},
        {&lan, "10.0.0.8", false},
        {&lan, "127.0.0.1", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PeerAllowed(*c.settings, QHostAddress(QString::fromLatin1(c.peer))), c.allowed) << c.peer;
    EXPECT_EQ(PeerText(QHostAddress(QStringLiteral("::ffff:10.1.2.3"))), QStringLiteral("10.1.2.3"));
}

TEST(ArcServerSettings, TheKeyFileLiesBesideTheSettingsAndOnePeerStaysBelowTheTotal)
{
    QTemporaryDir dir;
    const struct {
        const char *text;
        QString keyFile;
        int perPeer;
        bool problem;
    } cases[] = {
        {"[SERVER]\nMaxClients=4", dir.filePath(QStringLiteral("arcserver.key")), 2, false},
        {"[SERVER]\nKeyFile=keys/arc.key\nMaxClients=8\nMaxClientsPerPeer=7",
         dir.filePath(QStringLiteral("keys/arc.key")), 7, false},
        {"[SERVER]\nKeyFile=/etc/talvora/arc.key\nMaxClients=4\nMaxClientsPerPeer=4",
         QStringLiteral("/etc/talvora/arc.key"), 2, true},
        {"[SERVER]\nMaxClients=2", dir.filePath(QStringLiteral("arcserver.key")), 1, false},
        {"[SERVER]\nMaxClients=1\nMaxClientsPerPeer=1", dir.filePath(QStringLiteral("arcserver.key")), 1, false},
    };
    for (const auto &c : cases) {
        QStringList problems;
        const ArcServerSettings s = ReadArcServerSettings(writeIni(dir, c.text), &problems);
        EXPECT_EQ(s.keyFile, c.keyFile) << c.text;
        EXPECT_EQ(s.maxClientsPerPeer, c.perPeer) << c.text;
        EXPECT_EQ(!problems.filter(QStringLiteral("MaxClientsPerPeer=\"")).isEmpty(), c.problem)
            << problems.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(s.key.isEmpty()); // never from the settings file
    }
}

} // namespace archive
