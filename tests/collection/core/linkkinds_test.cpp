// The links of today's PBXes: the login exchange of a TCP link (against a stand-in PBX that
// asks for "SMDR" and a password as Panasonic's LAN SMDR does), the listening link with
// allowed and refused peers and a replacement connection, and the followed call record
// file across rotation, truncation, restarts and a database outage.
#include "collection/core/tcploginscript.h"
#include "enginefixture.h"
#include "shared/core/inifile.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace collection {

namespace {

QString NumberedCall(int i)
{
    const QByteArray time = QStringLiteral("%1:%2")
                                .arg(10 + i / 60 % 10, 2, 10, QLatin1Char('0'))
                                .arg(i % 60, 2, 10, QLatin1Char('0'))
                                .toLatin1();
    const QByteArray number = QByteArray::number(5550000 + i);
    return CallLine("01/31/2026", time.constData(), "101", "1", number.constData(), "10", "", "ACCOUNT");
}

QByteArray Calls(int from, int to)
{
    QByteArray out;
    for (int i = from; i < to; ++i)
        out += NumberedCall(i).toLatin1() + "\r\n";
    return out;
}

LoginSettings Panasonic(const QString &password)
{
    LoginSettings login;
    login.steps = LoginPresets().first().steps;
    login.password = password;
    login.timeoutSeconds = 1;
    return login;
}

} // namespace

TEST(LoginExchange, StepsEchoesRefusalsAndTimeouts)
{
    using State = LoginExchange::State;
    struct Feed {
        QByteArray bytes;
        QList<QByteArray> send;
        State state;
        QByteArray data = {};
    };
    struct Case {
        const char *name;
        QList<Feed> feeds;
        bool expire = false; // the timer of the last state runs out
        State end;
    } cases[] = {
        {"prompts in pieces, any case, then records",
         {{"\r\n-", {"SMDR"}, State::Waiting},
          {"\r\nenter pass", {}, State::Waiting},
          {"word: ", {"PCCSMDR"}, State::Settling},
          {"\r\n\r\n", {}, State::Settling},
          {"01/31/26 10:00", {}, State::Settling},
          {"AM 101\r\nnext", {}, State::Done, "01/31/26 10:00AM 101\r\nnext"}},
         false,
         State::Done},
        {"the PBX echoes the password",
         {{"-", {"SMDR"}, State::Waiting},
          {"Enter Password:", {"PCCSMDR"}, State::Settling},
          {"PCCSMDR\r\nrecord\r\n", {}, State::Done, "record\r\n"}},
         false,
         State::Done},
        {"a wrong password: the prompt again",
         {{"-", {"SMDR"}, State::Waiting},
          {"Enter Password:", {"PCCSMDR"}, State::Settling},
          {"\r\nEnter Password:", {}, State::Failed}},
         false,
         State::Failed},
        {"no prompt comes", {{"banner\r\n", {}, State::Waiting}}, true, State::Failed},
        {"nothing after the password: quiet means in",
         {{"-", {"SMDR"}, State::Waiting}, {"Enter Password:", {"PCCSMDR"}, State::Settling}},
         true,
         State::Done},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoginExchange login;
        login.start(Panasonic(QStringLiteral("PCCSMDR")));
        for (const Feed &f : c.feeds) {
            const LoginExchange::Output out = login.feed(f.bytes);
            EXPECT_EQ(out.send, f.send) << f.bytes.constData();
            EXPECT_EQ(login.state(), f.state) << f.bytes.constData();
            EXPECT_EQ(out.data, f.data);
        }
        if (c.expire)
            login.expire();
        EXPECT_EQ(login.state(), c.end);
        EXPECT_FALSE(login.failure().contains(QStringLiteral("PCCSMDR")));
    }
    LoginExchange none;
    none.start(LoginSettings{});
    EXPECT_EQ(none.state(), State::Done);
}

TEST(LoginSettingsText, ScriptTextReadsBackAndSettingsKeepIt)
{
    const LoginSettings panasonic = Panasonic(QStringLiteral("secret"));
    EXPECT_EQ(LoginSettings::parseScript(panasonic.scriptText()), panasonic.steps);
    EXPECT_EQ(LoginSettings::parseScript(QStringLiteral("\n login: => user \nready\n")),
              (QList<LoginStep>{{QStringLiteral("login:"), QStringLiteral("user")}, {QStringLiteral("ready"), {}}}));

    QTemporaryDir dir;
    IniFile ini(dir.path() + QStringLiteral("/admin.ini"), true);
    CollectorSettings s;
    s.tcp.typeConnection = int(LinkKind::CdrFile);
    s.tcp.login = panasonic;
    s.tcp.listenPort = QStringLiteral("1150");
    s.tcp.allowedPeers = QStringLiteral("10.0.0.5, 10.1.0.0/16");
    s.tcp.listenReply = true;
    s.cdrFile.path = QStringLiteral("/var/log/asterisk/cdr-csv/Master.csv");
    ASSERT_TRUE(s.write(ini));
    const CollectorSettings back = CollectorSettings::read(IniFile(ini.path(), true));
    EXPECT_EQ(back.linkKind(), LinkKind::CdrFile);
    EXPECT_EQ(back.tcp.login.steps, panasonic.steps);
    EXPECT_EQ(back.tcp.login.password, QStringLiteral("secret"));
    EXPECT_EQ(back.tcp.login.timeoutSeconds, 1);
    EXPECT_EQ(back.tcp.allowedPeers, s.tcp.allowedPeers);
    EXPECT_TRUE(back.tcp.listenReply);
    EXPECT_EQ(back.cdrFile.path, s.cdrFile.path);
}

// The follower alone: a line handed on but never kept comes again after a restart (none
// skipped); a paused follower reads nothing; kept lines do not come again (none twice).
TEST(CdrFileFollowerAlone, OnlyKeptLinesMoveThePositionAndAPauseStopsTheReading)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/cdr.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a,1\r\nb,2\nc,3\n");
    }
    QList<QByteArray> lines;
    bool keep = true;
    CdrFileFollower follower;
    follower.setStatePath(dir.path() + QStringLiteral("/state"));
    QObject::connect(&follower, &CdrFileFollower::lineRead, &follower, [&](const QByteArray &line) {
        lines << line;
        if (keep)
            follower.lineKept(follower.session());
        if (line == "b,2")
            keep = false; // from here on nothing can keep a line
    });
    follower.start(path);
    EXPECT_EQ(lines, (QList<QByteArray>{"a,1", "b,2", "c,3"}));
    follower.stop();

    lines.clear();
    keep = true;
    follower.start(path); // c was never kept: it comes again
    EXPECT_EQ(lines, QList<QByteArray>{"c,3"});
    follower.setPaused(true);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("d,4\n");
    }
    follower.poll();
    EXPECT_EQ(lines, QList<QByteArray>{"c,3"});
    follower.setPaused(false);
    follower.poll();
    EXPECT_EQ(lines, (QList<QByteArray>{"c,3", "d,4"}));
    follower.stop();
    lines.clear();
    follower.start(path);
    EXPECT_TRUE(lines.isEmpty());

    // Emptied and written again past the old position before the next look: from the start.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("x,10\ny,11\nz,12\nw,13\nv,14\n");
    }
    follower.poll();
    EXPECT_EQ(lines, (QList<QByteArray>{"x,10", "y,11", "z,12", "w,13", "v,14"}));
}

// A PBX that gives its records only after "-" → "SMDR", "Enter Password:" → password.
class StandInPbx : public QObject {
public:
    enum class Mode { Prompts, Silent };
    StandInPbx(const QString &password, QByteArray records, Mode mode = Mode::Prompts)
        : m_password(password.toLatin1()), m_records(std::move(records)), m_mode(mode)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++connections;
                s->write("\r\nKX-TDE SMDR\r\n");
                if (m_mode == Mode::Prompts)
                    s->write("-");
                auto buffer = std::make_shared<QByteArray>();
                auto step = std::make_shared<int>(0);
                connect(s, &QTcpSocket::readyRead, s, [this, s, buffer, step] {
                    *buffer += s->readAll();
                    received += *buffer;
                    qsizetype end;
                    while ((end = buffer->indexOf("\r\n")) >= 0) {
                        const QByteArray line = buffer->left(end);
                        buffer->remove(0, end + 2);
                        if (*step == 0 && line == "SMDR") {
                            s->write("Enter Password:");
                            *step = 1;
                        } else if (*step == 1 && line == m_password) {
                            ++logins;
                            s->write("\r\n" + m_records);
                            *step = 2;
                        } else if (*step == 1) {
                            ++refusals;
                            s->write("\r\nEnter Password:");
                        }
                    }
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    int connections = 0, logins = 0, refusals = 0;
    QByteArray received;

private:
    QTcpServer m_server;
    QByteArray m_password, m_records;
    Mode m_mode;
};

class LinkKinds : public EngineSuite {
protected:
    void SetUp() override
    {
        EngineSuite::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        useTemplate(QStringLiteral("Panasonic"));
    }

    void useLink(const std::function<void(CollectorSettings &)> &change)
    {
        CollectorSettings s = engine().settings();
        change(s);
        engine().setSettings(s);
    }

    // Every text file of the program folder, for a look for what must never be there.
    QByteArray allFiles() const
    {
        QByteArray all;
        for (const QFileInfo &f : QDir(folder()).entryInfoList(QDir::Files)) {
            QFile file(f.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

    QStringList logged(const QString &text) { return fileLines(QStringLiteral("smdr.log")).filter(text); }

    // The engine again on the same folder and database, as after a restart of the program.
    void restart()
    {
        const CollectorSettings s = engine().settings();
        m_engine.reset();
        m_engine = makeEngine(m_conn);
        engine().setSettings(s);
        engine().loadCurrentTemplate();
    }
};

TEST_F(LinkKinds, LoginWithTheRightPasswordStoresTheCallsAndKeepsTheLoginOutOfTheLogs)
{
    StandInPbx pbx(QStringLiteral("S3cr3t!"), Calls(0, 3));
    useLink([&](CollectorSettings &s) {
        s.tcp.typeConnection = int(LinkKind::TcpClient);
        s.tcp.ipAddress = QStringLiteral("127.0.0.1");
        s.tcp.tcpPort = QString::number(pbx.port());
        s.tcp.login = Panasonic(QStringLiteral("S3cr3t!"));
    });
    engine().startLink();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() == 3; }, 5000)) << m_memo.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pbx.logins, 1);
    EXPECT_EQ(pbx.received, QByteArray("SMDR\r\nS3cr3t!\r\n"));
    EXPECT_EQ(logged(Utf("Вход в АТС выполнен")).size(), 1);
    engine().shutdown();
    const QByteArray files = allFiles();
    for (const char *never : {"S3cr3t!", "Enter Password", "KX-TDE SMDR"})
        EXPECT_FALSE(files.contains(never)) << never;
    EXPECT_TRUE(fileLines(QStringLiteral("trash.log")).isEmpty());
}

TEST_F(LinkKinds, FailedLoginsAreToldOncePerAttemptAndTriedAgain)
{
    const struct {
        const char *name;
        StandInPbx::Mode mode;
        const char *reason;
    } cases[] = {
        {"a wrong password", StandInPbx::Mode::Prompts, "ответ не принят"},
        {"no prompt", StandInPbx::Mode::Silent, "АТС не прислала приглашение \"-\" за 1 с"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder() + QStringLiteral("smdr.log"));
        StandInPbx pbx(QStringLiteral("right"), Calls(0, 2), c.mode);
        useLink([&](CollectorSettings &s) {
            s.tcp.typeConnection = int(LinkKind::TcpClient);
            s.tcp.ipAddress = QStringLiteral("127.0.0.1");
            s.tcp.tcpPort = QString::number(pbx.port());
            s.tcp.login = Panasonic(QStringLiteral("wrong"));
        });
        QSignalSpy balloons(&engine(), &CollectorEngine::balloon);
        QStringList states;
        const auto watch =
            QObject::connect(&engine(), &CollectorEngine::linkState, &engine(), [&](const QString &t) { states << t; });
        const QString entry = Utf("Ошибка входа в АТС: ");
        engine().startLink();
        ASSERT_TRUE(QTest::qWaitFor([&] { return logged(entry).size() == 1; }, 5000));
        EXPECT_TRUE(logged(entry)[0].contains(Utf(c.reason))) << logged(entry)[0].toStdString();
        EXPECT_TRUE(states.last().startsWith(entry)) << states.last().toStdString();
        ASSERT_EQ(balloons.count(), 1);
        EXPECT_TRUE(balloons[0][2].toBool());
        // The reconnect timer tries again: one more attempt, one more entry.
        QTest::qWait(200);
        engine().supervise();
        ASSERT_TRUE(QTest::qWaitFor([&] { return logged(entry).size() == 2; }, 5000));
        EXPECT_EQ(pbx.connections, 2);
        EXPECT_EQ(pbx.logins, 0);
        EXPECT_EQ(count(), 0);
        engine().stopLink();
        QObject::disconnect(watch);
        EXPECT_FALSE(allFiles().contains("wrong"));
    }
}

TEST_F(LinkKinds, NoDataSinceConnectIsAWarning)
{
    StandInPbx pbx(QStringLiteral("p"), {});
    useLink([&](CollectorSettings &s) {
        s.tcp.typeConnection = int(LinkKind::TcpClient);
        s.tcp.ipAddress = QStringLiteral("127.0.0.1");
        s.tcp.tcpPort = QString::number(pbx.port());
        s.tcp.login = Panasonic(QStringLiteral("p"));
        s.tcp.noDataMinutes = 1;
    });
    engine().startLink();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pbx.logins == 1; }, 5000));
    // The minute is not waited for: the link's own timer is made to run out.
    QTimer *silence = nullptr;
    for (QTimer *t : engine().tcp().findChildren<QTimer *>())
        if (t->isActive() && t->interval() == 60000)
            silence = t;
    ASSERT_NE(silence, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(silence, "timeout", Qt::DirectConnection));
    EXPECT_EQ(logged(Utf("Предупреждение: нет данных от АТС с момента подключения 1 мин")).size(), 1);
    engine().stopLink();
}

class ListenLink : public LinkKinds {
protected:
    quint16 listen(const QString &allowed)
    {
        quint16 port = 0;
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost))
                return 0;
            port = probe.serverPort();
        }
        useLink([&](CollectorSettings &s) {
            s.tcp.typeConnection = int(LinkKind::TcpServer);
            s.tcp.listenAddress = QStringLiteral("127.0.0.1");
            s.tcp.listenPort = QString::number(port);
            s.tcp.allowedPeers = allowed;
        });
        engine().startLink();
        return engine().listener().isListening() ? port : 0;
    }

    // A PBX connecting from the given loopback address.
    std::unique_ptr<QTcpSocket> pbxFrom(const char *address, quint16 port)
    {
        auto socket = std::make_unique<QTcpSocket>();
        if (!socket->bind(QHostAddress(QString::fromLatin1(address))))
            return nullptr;
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (!socket->waitForConnected(5000))
            return nullptr;
        return socket;
    }
};

TEST_F(ListenLink, AllowedPeerIsTakenOthersAreRefusedAndTheSamePeerReplacesItsConnection)
{
    const quint16 port = listen(QStringLiteral("127.0.0.1 127.0.0.3"));
    ASSERT_NE(port, 0) << m_memo.join(QLatin1Char('\n')).toStdString();
    auto first = pbxFrom("127.0.0.1", port);
    ASSERT_TRUE(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine().listener().isConnected(); }, 5000));
    first->write(Calls(0, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() == 2; }, 5000));

    // Not allowed, and allowed but another PBX is connected: both refused and logged.
    for (const char *from : {"127.0.0.2", "127.0.0.3"}) {
        auto stranger = pbxFrom(from, port);
        ASSERT_TRUE(stranger) << from;
        EXPECT_TRUE(QTest::qWaitFor([&] { return stranger->state() == QAbstractSocket::UnconnectedState; }, 5000));
        EXPECT_EQ(logged(Utf("Отклонено подключение с адреса ") + QString::fromLatin1(from)).size(), 1) << from;
    }
    EXPECT_TRUE(logged(Utf("адрес не в списке разрешённых")).size() == 1);
    EXPECT_TRUE(logged(Utf("подключена другая АТС (127.0.0.1)")).size() == 1);

    // The PBX counts its connection dead and connects again: the new one replaces it.
    first->write(Calls(2, 3)); // sent just before, still kept
    ASSERT_TRUE(first->waitForBytesWritten(2000));
    auto second = pbxFrom("127.0.0.1", port);
    ASSERT_TRUE(second);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->state() == QAbstractSocket::UnconnectedState; }, 5000));
    second->write(Calls(3, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() == 5; }, 5000))
        << count() << fileLines(QStringLiteral("smdr.log")).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(logged(Utf("АТС подключилась снова")).size(), 1);
    EXPECT_EQ(engine().DuplicateCount, 0);
    EXPECT_EQ(second->bytesAvailable(), 0); // no reply unless asked for
    engine().stopLink();
}

TEST_F(ListenLink, PortThatCannotBeOpenedIsToldOnceAndTriedAgain)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
    useLink([&](CollectorSettings &s) {
        s.tcp.typeConnection = int(LinkKind::TcpServer);
        s.tcp.listenAddress = QStringLiteral("127.0.0.1");
        s.tcp.listenPort = QString::number(taken.serverPort());
        s.tcp.allowedPeers = QStringLiteral("127.0.0.1");
    });
    engine().startLink();
    engine().supervise();
    const QString entry = Utf("Ошибка открытия порта для приёма подключений АТС");
    EXPECT_EQ(logged(entry).size(), 1);
    EXPECT_FALSE(engine().listener().isListening());
    taken.close();
    engine().supervise();
    EXPECT_TRUE(engine().listener().isListening());
    engine().stopLink();
}

class FileLink : public LinkKinds {
protected:
    void SetUp() override
    {
        LinkKinds::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->path() + QStringLiteral("/Master.csv");
        useLink([&](CollectorSettings &s) {
            s.tcp.typeConnection = int(LinkKind::CdrFile);
            s.cdrFile.path = m_path;
        });
    }

    void append(const QByteArray &bytes, const QString &path = {})
    {
        QFile f(path.isEmpty() ? m_path : path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // The numbers stored, in order; each call once.
    QStringList stored() { return rows(QStringLiteral("CallNumb")); }
    static QStringList numbers(int from, int to)
    {
        QStringList out;
        for (int i = from; i < to; ++i)
            out << QString::number(5550000 + i);
        return out;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

TEST_F(FileLink, FollowsAcrossRotationTruncationAndRestarts)
{
    append(Calls(0, 3) + NumberedCall(3).toLatin1().left(20)); // the last line not yet complete
    engine().startLink();
    EXPECT_EQ(stored(), numbers(0, 3));
    append(NumberedCall(3).toLatin1().mid(20) + "\n");
    engine().cdrFile().poll();
    EXPECT_EQ(stored(), numbers(0, 4));

    // Rotation: the old file renamed, a line still written to it, then a new file.
    ASSERT_TRUE(QFile::rename(m_path, m_path + QStringLiteral(".1")));
    append(Calls(4, 5), m_path + QStringLiteral(".1"));
    append(Calls(5, 7));
    engine().cdrFile().poll();
    EXPECT_EQ(stored(), numbers(0, 7));

    // Truncation: the file emptied and written again.
    {
        QFile f(m_path);
        ASSERT_TRUE(f.resize(0));
    }
    append(Calls(7, 8));
    engine().cdrFile().poll();
    EXPECT_EQ(stored(), numbers(0, 8));

    // A restart: what was written while the collector was away is read from where it stopped.
    engine().shutdown();
    append(Calls(8, 10));
    restart();
    engine().startLink();
    EXPECT_EQ(stored(), numbers(0, 10));

    // Rotated while the collector was away: the rest of the old file first, then the new one.
    engine().shutdown();
    append(Calls(10, 11));
    ASSERT_TRUE(QFile::rename(m_path, m_path + QStringLiteral(".2")));
    append(Calls(11, 13));
    restart();
    engine().startLink();
    engine().cdrFile().poll();
    EXPECT_EQ(stored(), numbers(0, 13));
    EXPECT_EQ(engine().DuplicateCount, 0);
    EXPECT_TRUE(fileLines(QStringLiteral("notInserted.log")).isEmpty());
    engine().stopLink();
}

TEST_F(FileLink, DatabaseOutageAndRestartLoseNoCallAndStoreNoneTwice)
{
    append(Calls(0, 2));
    engine().startLink();
    EXPECT_EQ(stored(), numbers(0, 2));

    // The database goes away: the lines go to the spool and the file is read on.
    const CollectorSettings good = engine().settings();
    CollectorSettings away = good;
    away.connection.host = QStringLiteral("127.0.0.1");
    away.connection.port = 1;
    away.connection.socket.clear();
    engine().setSettings(away);
    engine().database().disconnect();
    append(Calls(2, 5));
    engine().cdrFile().poll();
    EXPECT_EQ(engine().spool().lines().size(), 3);
    EXPECT_EQ(engine().cdrFile().keptPosition(), QFileInfo(m_path).size());

    // Stopped during the outage, more lines written, started with the database back.
    engine().shutdown();
    append(Calls(5, 7));
    restart();
    engine().setSettings(good);
    ASSERT_TRUE(engine().CheckConnection());
    engine().replaySpool();
    engine().startLink();
    EXPECT_EQ(stored(), numbers(0, 7));
    EXPECT_TRUE(engine().spool().isEmpty());
    EXPECT_EQ(engine().DuplicateCount, 0);
    engine().stopLink();
}

TEST_F(FileLink, MissingFileIsToldOnceAndFollowedOnceItComes)
{
    QSignalSpy balloons(&engine(), &CollectorEngine::balloon);
    engine().startLink();
    engine().cdrFile().poll();
    engine().cdrFile().poll();
    EXPECT_EQ(balloons.count(), 1);
    append(Calls(0, 1));
    engine().cdrFile().poll();
    EXPECT_EQ(stored(), numbers(0, 1));
    engine().stopLink();
}

} // namespace collection
