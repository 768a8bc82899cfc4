// The collector when neither the database nor the spool takes a line (a full disk, a
// read-only file system): it stops taking lines from the link, answers none it did not
// keep, holds the lines it read in memory and goes on by itself once there is room; in the
// end every line the PBX sent is stored exactly once. Run twice: with the program folder on
// a small tmpfs filled to the last bytes (where the test runs as root and may mount; skipped
// elsewhere), and with the spool's writer refusing after some lines.
#include "enginefixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace collection {

namespace {

// A small tmpfs, mounted for the test and detached afterwards; isMounted false where the
// test may not mount.
class SmallFileSystem {
public:
    explicit SmallFileSystem(bool wanted)
    {
        if (!wanted || ::geteuid() != 0 || !m_base.isValid())
            return;
        m_path = m_base.path() + QStringLiteral("/fs");
        QDir().mkpath(m_path);
        m_mounted = ::mount("tmpfs", m_path.toLocal8Bit().constData(), "tmpfs", 0, "size=2m,mode=0700") == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_path.toLocal8Bit().constData(), MNT_DETACH);
    }
    bool isMounted() const { return m_mounted; }
    const QString &path() const { return m_path; }

    // Takes every free byte but `leave`, with one file removed by makeRoom.
    bool fill(qint64 leave)
    {
        const QByteArray filler = (m_path + QStringLiteral("/filler")).toLocal8Bit();
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        qint64 total = 0;
        while (::write(fd, block.constData(), size_t(block.size())) == block.size())
            total += block.size();
        const bool ok = ::ftruncate(fd, std::max<qint64>(0, total - leave)) == 0;
        ::close(fd);
        return ok;
    }
    void makeRoom() { QFile::remove(m_path + QStringLiteral("/filler")); }

private:
    QTemporaryDir m_base;
    QString m_path;
    bool m_mounted = false;
};

} // namespace

enum class FullDisk { Tmpfs, RefusingWriter };
// What comes back first: room on the disk, or the database.
enum class ComesBack { Room, Database };

class Holding : public EngineSuite, public ::testing::WithParamInterface<std::tuple<FullDisk, ComesBack>> {
protected:
    Holding() : m_fs(disk() == FullDisk::Tmpfs) {}
    static FullDisk disk() { return std::get<0>(GetParam()); }
    static ComesBack first() { return std::get<1>(GetParam()); }

    void SetUp() override
    {
        EngineSuite::SetUp();
        if (IsSkipped() || HasFailure() || disk() != FullDisk::Tmpfs)
            return;
        if (!m_fs.isMounted())
            GTEST_SKIP() << "no tmpfs can be mounted here (not root, or not allowed)";
        // The engine again, with its program folder on the small file system.
        m_engine.reset();
        m_folder = std::make_unique<QTemporaryDir>(m_fs.path() + QStringLiteral("/brenvik-XXXXXX"));
        ASSERT_TRUE(m_folder->isValid());
        m_engine = makeEngine(m_conn);
    }

    // The i-th line of the test PBX, each one a call of its own.
    static QString pbxLine(int i)
    {
        const QByteArray time = QStringLiteral("%1:%2")
                                    .arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                                    .toLatin1();
        const QByteArray number = QByteArray::number(5550000 + i);
        return CallLine("01/31/2026", time.constData(), "101", "1", number.constData(), "10", "", "ACCOUNT");
    }

    SmallFileSystem m_fs;
};

TEST_P(Holding, FullDiskWithTheDatabaseAwayLosesNoLineAndAnswersNoneUnkept)
{
    constexpr int kLines = 1500;
    constexpr int kSpoolTakes = 40; // lines the spool takes before it refuses (injected failure)
    useTemplate(QStringLiteral("Panasonic"));
    const CollectorSettings good = engine().settings();
    CollectorSettings s = good;
    s.tcp.typeConnection = 1;
    s.tcp.ipAddress = QStringLiteral("127.0.0.1");
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    s.tcp.tcpPort = QString::number(server.serverPort());
    CollectorSettings away = s;
    away.connection.host = QStringLiteral("127.0.0.1");
    away.connection.port = 1;
    away.connection.socket.clear();
    const CollectorSettings back = s;

    QStringList states;
    QObject::connect(&engine(), &CollectorEngine::linkState, &engine(), [&](const QString &t) { states << t; });
    QStringList logged;
    QObject::connect(&engine(), &CollectorEngine::logged, &engine(), [&](const QString &t) { logged << t; });
    int shown = 0;
    QObject::connect(&engine(), &CollectorEngine::lineShown, &engine(), [&] { ++shown; });

    engine().setSettings(s);
    engine().startLink();
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QTcpSocket *pbx = server.nextPendingConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_memo.contains(QStringLiteral("Connected")); }, 5000));

    // The database goes away and the disk fills up.
    engine().setSettings(away);
    engine().database().disconnect();
    int spoolWrites = 0;
    if (m_fs.isMounted()) {
        ASSERT_TRUE(m_fs.fill(64 * 1024));
    } else {
        engine().spool().setWriter([&](QFile &file, const QByteArray &bytes) {
            if (spoolWrites >= kSpoolTakes)
                return false;
            ++spoolWrites;
            return file.write(bytes) == bytes.size() && file.flush();
        });
    }

    QByteArray sent;
    for (int i = 0; i < kLines; ++i)
        sent += pbxLine(i).toLatin1() + "\r\n";
    pbx->write(sent);
    qint64 answers = 0;
    const QByteArray answer = "#13#10\r\n";
    auto readAnswers = [&] {
        answers += pbx->readAll().count(answer);
        return answers;
    };

    // The collector stops: every line it answered is in the spool, the one it could not
    // keep waits in memory, and it reads no further.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine().isHolding(); }, 30000));
    QTest::qWait(200);
    readAnswers();
    const qint64 spooled = engine().spool().waitingCount();
    EXPECT_GT(spooled, 0);
    EXPECT_EQ(answers, spooled);
    EXPECT_EQ(shown, answers + engine().heldCount());
    EXPECT_LT(shown, kLines);
    EXPECT_EQ(states.filter(QStringLiteral("Приём приостановлен: ")).size(), 1);
    // The reason is the system's: a full disk says so.
    if (m_fs.isMounted()) {
        EXPECT_EQ(states.filter(QStringLiteral("Приём приостановлен: ")).value(0),
                  QStringLiteral("Приём приостановлен: ") + QString::fromLocal8Bit(std::strerror(ENOSPC)));
    }
    const QString pauseEntry = QStringLiteral("приём строк от АТС приостановлен");
    EXPECT_EQ(logged.filter(pauseEntry).size(), 1);

    // Checks every few seconds change nothing while there is no room: no line, no answer, no new entry.
    for (int tick = 0; tick < 3; ++tick) {
        engine().supervise();
        QTest::qWait(50);
    }
    EXPECT_TRUE(engine().isHolding());
    EXPECT_EQ(readAnswers(), spooled);
    EXPECT_EQ(engine().spool().waitingCount(), spooled);
    EXPECT_EQ(logged.filter(pauseEntry).size(), 1);

    auto makeRoom = [&] {
        if (m_fs.isMounted())
            m_fs.makeRoom();
        else
            engine().spool().setWriter({});
    };
    if (first() == ComesBack::Room) {
        // Room again, the database still away: the collector goes on by itself into the spool.
        makeRoom();
        engine().supervise();
        EXPECT_FALSE(engine().isHolding());
        EXPECT_EQ(logged.filter(QStringLiteral("приём строк от АТС возобновлён")).size(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return readAnswers() == kLines; }, 60000)) << answers;
        EXPECT_EQ(engine().spool().waitingCount(), kLines);
        EXPECT_EQ(count(), 0);
        // The database is back: the spool goes in, each line once.
        engine().setSettings(back);
        engine().supervise();
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine().spool().isEmpty(); }, 60000));
    } else {
        // The database is back, the disk still full: the spool goes in, and the lines after
        // it go straight to the database (the line logs are passed over).
        engine().setSettings(back);
        engine().supervise();
        EXPECT_FALSE(engine().isHolding());
        EXPECT_EQ(logged.filter(QStringLiteral("приём строк от АТС возобновлён")).size(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return readAnswers() == kLines; }, 60000)) << answers;
        EXPECT_TRUE(engine().spool().isEmpty());
        makeRoom();
    }
    const qint64 stored = count();
    const qint64 distinct = db().SelectInt(QStringLiteral("select count(distinct CallNumb) from ats_cdr"));
    QStringList expected;
    for (int i = 0; i < kLines; ++i)
        expected << QString::number(5550000 + i);
    QStringList numbers = RowTexts(db(), QStringLiteral("select CallNumb from ats_cdr order by id_cdr"))
                              .replaceInStrings(QStringLiteral("CallNumb="), QString());
    EXPECT_EQ(stored, kLines);
    EXPECT_EQ(distinct, kLines);
    EXPECT_EQ(numbers, expected); // all of them, in the order sent
    EXPECT_EQ(readAnswers(), kLines);
    EXPECT_EQ(engine().FailedCount, 0);
    EXPECT_EQ(engine().DuplicateCount, 0);
    std::cout << (m_fs.isMounted() ? "full tmpfs" : "refusing writer")
              << (first() == ComesBack::Room ? ", room first" : ", database first") << ": lines sent: " << kLines
              << ", answered while the disk was full: " << spooled << ", stored: " << stored
              << ", stored exactly once: " << distinct << "\n";
    engine().stopLink();
}

INSTANTIATE_TEST_SUITE_P(Disks, Holding,
                         ::testing::Combine(::testing::Values(FullDisk::Tmpfs, FullDisk::RefusingWriter),
                                            ::testing::Values(ComesBack::Room, ComesBack::Database)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) == FullDisk::Tmpfs ? "Tmpfs"
                                                                                           : "RefusingWriter") +
                                    (std::get<1>(info.param) == ComesBack::Room ? "RoomFirst" : "DatabaseFirst");
                         });

} // namespace collection
