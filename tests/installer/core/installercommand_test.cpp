// The installer's command line, and the private server end to end: installed, started,
// answering, the call database made with its administrator, removed with its data kept
// and found again by the next installation.
#include "installer/core/installercommand.h"
#include "installer/core/serverconfig.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/inifile.h"
#include "shared/core/passwords.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace installer {

namespace {

// The exit codes the tests below rely on: 0 for success or a running server, 1 for a failed
// command, 2 for a bad command line, 3 from status when the server is stopped or not installed.
struct CommandRun {
    // Not a code the tests expect, so a run that never set it could not pass for a success.
    int code = -1;
    QString out;
    QString err;
};

CommandRun RunCommandLine(const QStringList &arguments, QByteArray input = {})
{
    CommandRun r;
    const InstallerOptions options = ParseInstallerArguments(arguments);
    auto server = MakeServerControl(options, QDir::tempPath() + QLatin1Char('/'));
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    r.code = RunInstallerCommand(options, *server, out, err, &in);
    return r;
}

// Listening on port 0 lets the system pick a free port. The probe closes on return, which frees
// the port for the server; it is known to be free only at that moment. 0 means that listening
// failed, and SetUp checks for it.
int FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Both are needed: mariadb-install-db creates the system tables of a new data folder, and mariadbd
// is the server that then runs on it. Only the folders on PATH are searched.
bool ServerProgramsInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("mariadbd")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("mariadb-install-db")).isEmpty();
}

} // namespace

TEST(InstallerCommandTest, Arguments)
{
    const struct {
        QStringList args;
        InstallerAction action;
        const char *privateDir;
        int port;
        bool installer;
        bool createDatabase;
        bool error;
    } cases[] = {
        {{}, InstallerAction::Window, "", 0, false, true, false},
        {{QStringLiteral("installer")}, InstallerAction::Window, "", 0, true, true, false},
        {{QStringLiteral("status")}, InstallerAction::Status, "", 0, false, true, false},
        {{QStringLiteral("stop"), QStringLiteral("--private"), QStringLiteral("/srv/pbx")},
         InstallerAction::Stop,
         "/srv/pbx/",
         0,
         false,
         true,
         false},
        {{QStringLiteral("start")}, InstallerAction::Start, "", 0, false, true, false},
        {{QStringLiteral("install"), QStringLiteral("--private"), QStringLiteral("/srv/pbx"), QStringLiteral("--port"),
          QStringLiteral("3307"), QStringLiteral("--installer")},
         InstallerAction::Install,
         "/srv/pbx/",
         3307,
         true,
         true,
         false},
        {{QStringLiteral("uninstall"), QStringLiteral("--private=/srv/pbx/"), QStringLiteral("--no-database")},
         InstallerAction::Uninstall,
         "/srv/pbx/",
         0,
         false,
         false,
         false},
        {{QStringLiteral("install"), QStringLiteral("--port"), QStringLiteral("70000")},
         InstallerAction::Install,
         "",
         0,
         false,
         true,
         true},
        {{QStringLiteral("install"), QStringLiteral("--port")}, InstallerAction::Install, "", 0, false, true, true},
        {{QStringLiteral("install"), QStringLiteral("--bogus")}, InstallerAction::Install, "", 0, false, true, true},
        {{QStringLiteral("install"), QStringLiteral("--admin-password-stdin")},
         InstallerAction::Install,
         "",
         0,
         false,
         true,
         false},
        {{QStringLiteral("install"), QStringLiteral("--admin-password-file=/root/pw")},
         InstallerAction::Install,
         "",
         0,
         false,
         true,
         false},
        // Two sources, or the password itself as an argument: refused.
        {{QStringLiteral("install"), QStringLiteral("--admin-password-stdin"), QStringLiteral("--admin-password-file"),
          QStringLiteral("/root/pw")},
         InstallerAction::Install,
         "",
         0,
         false,
         true,
         true},
        {{QStringLiteral("install"), QStringLiteral("--admin-password"), QStringLiteral("Secret123")},
         InstallerAction::Install,
         "",
         0,
         false,
         true,
         true},
        {{QStringLiteral("install"), QStringLiteral("--admin-password=Secret123")},
         InstallerAction::Install,
         "",
         0,
         false,
         true,
         true},
    };
    for (const auto &c : cases) {
        const InstallerOptions o = ParseInstallerArguments(c.args);
        const std::string name = c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(o.action, c.action) << name;
        EXPECT_EQ(!o.error.isEmpty(), c.error) << name << ": " << o.error.toStdString();
        if (c.error)
            continue;
        EXPECT_EQ(o.privateDir, QString::fromUtf8(c.privateDir)) << name;
        EXPECT_EQ(o.port, c.port) << name;
        EXPECT_EQ(o.installer, c.installer) << name;
        EXPECT_EQ(o.createDatabase, c.createDatabase) << name;
    }
    const CommandRun bad = RunCommandLine({QStringLiteral("install"), QStringLiteral("--bogus")});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains(QLatin1String("--bogus")));

    // The refusal names the ways that keep the password off the command line, and the
    // password is not echoed back.
    const CommandRun visible = RunCommandLine({QStringLiteral("install"), QStringLiteral("--private"), QDir::tempPath(),
                                               QStringLiteral("--admin-password=Secret123")});
    EXPECT_EQ(visible.code, 2);
    for (const char *way : {"--admin-password-stdin", "--admin-password-file", "PBX_ADMIN_PASSWORD"})
        EXPECT_TRUE(visible.err.contains(QLatin1String(way))) << way << ": " << visible.err.toStdString();
    EXPECT_FALSE(visible.err.contains(QLatin1String("Secret123")));
    const InstallerOptions file = ParseInstallerArguments(
        {QStringLiteral("install"), QStringLiteral("--admin-password-file"), QStringLiteral("f")});
    EXPECT_EQ(file.adminPassword.kind, passwords::SecretSource::File);
    EXPECT_EQ(file.adminPassword.path, QStringLiteral("f"));
}

// A password file others may read stops the installation before the server is touched.
TEST(InstallerCommandTest, PasswordFileReadableByOthersIsRefusedFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pw"));
    QFile pw(path);
    ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
    pw.write("Secret123\n");
    pw.close();
    ASSERT_TRUE(pw.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const QString folder = dir.filePath(QStringLiteral("srv"));
    const CommandRun r = RunCommandLine({QStringLiteral("install"), QStringLiteral("--private"), folder,
                                         QStringLiteral("--admin-password-file"), path});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QLatin1String("chmod 600"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/my.cnf")));
}

TEST(InstallerCommandTest, StatusOfAMissingService)
{
    QTemporaryDir dir;
    const CommandRun privateRun = RunCommandLine({QStringLiteral("status"), QStringLiteral("--private"), dir.path()});
    EXPECT_EQ(privateRun.code, 3);
    EXPECT_TRUE(privateRun.out.contains(QLatin1String("state: not installed"))) << privateRun.out.toStdString();

    PrivateServer server(dir.path());
    EXPECT_FALSE(server.exists());
    // Not installed is a state of its own, different from ServiceStopped, which the next test
    // expects once a registration file is there.
    EXPECT_EQ(server.state(), platform::ServiceUnknown);
    QString error;
    EXPECT_FALSE(server.start(&error));
    EXPECT_FALSE(error.isEmpty());
    // Uninstalling what is not there says so and is no failure.
    const CommandRun removed = RunCommandLine({QStringLiteral("uninstall"), QStringLiteral("--private"), dir.path()});
    EXPECT_EQ(removed.code, 0);
    EXPECT_TRUE(removed.out.contains(QStringLiteral("не установлена")));
}

// A pid file left behind that names another server's process: not this folder's
// server, so it is neither taken as running nor stopped.
TEST(InstallerCommandTest, StalePidFileOfAnotherServer)
{
    QTemporaryDir dir;
    const QString p = dir.path() + QLatin1Char('/');
    // QFile::open does not create folders, so this one has to exist before the files of the
    // pretended installation are written.
    ASSERT_TRUE(QDir().mkpath(p + QStringLiteral("data")));
    // The link makes sleep run under the name mariadbd, so a check of the process number and the
    // program name alone would take it for this folder's server.
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/sleep"), p + QStringLiteral("mariadbd")));
    QProcess other;
    // Thirty seconds outlast the checks; the process is killed at the end and not waited out.
    other.start(p + QStringLiteral("mariadbd"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted());
    PrivateServer server(p);
    QFile pid(server.pidFile());
    ASSERT_TRUE(pid.open(QIODevice::WriteOnly));
    pid.write(QByteArray::number(other.processId()));
    pid.close();
    // The registration file makes the folder count as an installed server; its content does not
    // matter here, so it stays empty.
    QFile unit(server.registrationFile());
    ASSERT_TRUE(unit.open(QIODevice::WriteOnly));
    unit.close();

    EXPECT_EQ(server.state(), platform::ServiceStopped);
    // Stopping succeeds because this folder has no running server of its own, and the process
    // named in the pid file must be left alone.
    EXPECT_TRUE(server.stop(nullptr));
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}

class PrivateServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ServerProgramsInstalled())
            GTEST_SKIP() << "mariadbd and mariadb-install-db are not installed";
        ASSERT_TRUE(m_dir.isValid());
        m_port = FreePort();
        ASSERT_NE(m_port, 0);
        // A stand-in systemctl on PATH: no user session (a test may give it one), so a
        // developer's own user manager is never touched.
        ASSERT_TRUE(m_fake.isValid());
        QDir().mkpath(fakeBin());
        writeFakeSystemctl(QStringLiteral("#!/bin/sh\nexit 1\n"));
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", fakeBin().toLocal8Bit() + ':' + m_oldPath);
    }
    void TearDown() override
    {
        if (m_dir.isValid())
            PrivateServer(dir()).stop(nullptr);
        if (!m_oldPath.isNull())
            qputenv("PATH", m_oldPath);
    }
    QString fakeBin() const { return m_fake.path() + QStringLiteral("/bin"); }
    void writeFakeSystemctl(const QString &text)
    {
        QFile script(fakeBin() + QStringLiteral("/systemctl"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(text.toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString dir() const { return m_dir.path() + QLatin1Char('/'); }
    CommandRun command(const char *action, QStringList more = {}, const QByteArray &input = {})
    {
        return RunCommandLine(QStringList{QString::fromLatin1(action), QStringLiteral("--private"), dir()} + more,
                              input);
    }

    // The short folder keeps the socket path within its limit.
    QTemporaryDir m_dir{QStringLiteral("/tmp/pvr-XXXXXX")};
    QTemporaryDir m_fake;
    QByteArray m_oldPath;
    int m_port = 0;
};

TEST_F(PrivateServerTest, InstallStatusDatabaseUninstallAndAgain)
{
    // A temporary table of another server in the shared temporary folder: the new
    // server's preparation must leave it alone.
    QTemporaryDir otherTmp(QDir::tempPath() + QStringLiteral("/pvr-other-XXXXXX"));
    const QString foreignTable = QDir::tempPath() + QStringLiteral("/#sql-pavrund-test-") +
                                 QFileInfo(otherTmp.path()).fileName() + QStringLiteral(".MAI");
    {
        QFile f(foreignTable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The administrator's password on standard input, never as an argument.
    const CommandRun installed = command(
        "install", {QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--admin-password-stdin")},
        "Secret123\n");
    ASSERT_EQ(installed.code, 0) << installed.out.toStdString() << installed.err.toStdString();
    EXPECT_TRUE(QFile::exists(foreignTable)) << "the bootstrap server cleared the shared temporary folder";
    QFile::remove(foreignTable);
    EXPECT_TRUE(installed.out.contains(QLatin1String("Database \"cdr\" created.")));
    EXPECT_TRUE(QFile::exists(dir() + QStringLiteral("my.cnf")));
    EXPECT_EQ(ConfigPort(QString::fromUtf8([&] {
                  QFile f(dir() + QStringLiteral("my.cnf"));
                  f.open(QIODevice::ReadOnly);
                  return f.readAll();
              }())),
              m_port);

    const CommandRun status = command("status");
    EXPECT_EQ(status.code, 0);
    EXPECT_TRUE(status.out.contains(QLatin1String("state: running"))) << status.out.toStdString();
    EXPECT_TRUE(status.out.contains(QStringLiteral("socket: ") + PrivateServer(dir()).socketPath()));

    // Stopped and started again, the service stays installed.
    EXPECT_EQ(command("stop").code, 0);
    EXPECT_EQ(command("status").code, 3);
    EXPECT_TRUE(PrivateServer(dir()).exists());
    const CommandRun started = command("start");
    EXPECT_EQ(started.code, 0) << started.err.toStdString();
    EXPECT_EQ(command("status").code, 0);

    // The programs' account over TCP, as Setting/admin.ini says; the server has the
    // options the programs need; the administrator's password is stored as a hash.
    {
        IniFile ini(dir() + QStringLiteral("Setting/admin.ini"));
        const ConnectionSettings app = ConnectionSettings::fromIni(ini);
        EXPECT_EQ(app.port, m_port);
        Database db;
        QString error;
        ASSERT_TRUE(db.connect(app, &error)) << error.toStdString();
        EXPECT_EQ(db.SelectText(QStringLiteral("select @@lower_case_table_names")), QStringLiteral("1"));
        EXPECT_EQ(db.SelectText(QStringLiteral("select @@character_set_server")), QStringLiteral("cp1251"));
        EXPECT_EQ(db.SelectText(QStringLiteral("select @@sql_mode")), QString());
        EXPECT_EQ(db.SelectInt(QStringLiteral("select @@max_allowed_packet")), 32 * 1024 * 1024);
        EXPECT_EQ(
            db.SelectInt(QStringLiteral("select count(*) from ats_people where name = \"Admin\" and isAdmin = 1")), 1);
        const QString pwd = db.SelectText(QStringLiteral("select pwd from ats_people where name = \"Admin\""));
        EXPECT_FALSE(pwd.isEmpty());
        EXPECT_FALSE(pwd.contains(QLatin1String("Secret123")));
        EXPECT_TRUE(passwords::Verify(pwd, QStringLiteral("Secret123")));
        db.ExecSql(QStringLiteral("insert into ats_people (createPeople, name) values (now(), \"Marker\")"));

        // The collector's own account, in [COLLECTOR]: it reaches the calls, not the users.
        const ConnectionSettings collector = ConnectionSettings::fromIni(ini, CollectorAccountSection());
        EXPECT_EQ(collector.user, QStringLiteral("userCollector"));
        EXPECT_NE(collector.password, app.password);
        Database cdb;
        ASSERT_TRUE(cdb.connect(collector, &error)) << error.toStdString();
        EXPECT_EQ(cdb.SelectInt(QStringLiteral("select count(*) from ats_cdr")), 0);
        EXPECT_THROW(cdb.SelectText(QStringLiteral("select pwd from ats_people")), AppError);
    }

    const CommandRun removed = command("uninstall");
    ASSERT_EQ(removed.code, 0) << removed.err.toStdString();
    EXPECT_EQ(command("status").code, 3);
    EXPECT_TRUE(QDir(dir() + QStringLiteral("data/cdr")).exists());
    EXPECT_FALSE(PrivateServer(dir()).exists());

    // Installed again: the data are found and the database is left as it is.
    const CommandRun again = command("install");
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QLatin1String("exists; left as it is"))) << again.out.toStdString();
    EXPECT_TRUE(QFile::exists(dir() + QStringLiteral("my.cnf.bak")));
    Database db;
    ConnectionSettings root = PrivateServer(dir()).rootConnection();
    root.database = QStringLiteral("cdr");
    ASSERT_TRUE(db.connect(root));
    EXPECT_EQ(db.SelectInt(QStringLiteral("select count(*) from ats_people where name = \"Marker\"")), 1);
}

// Starting over as the README says: the server stopped and its data folder removed, the
// next installation prepares a new one instead of starting a server without data.
TEST_F(PrivateServerTest, ADataFolderRemovedByHandIsPreparedAgain)
{
    const QStringList port = {QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--no-database")};
    ASSERT_EQ(command("install", port).code, 0);
    ASSERT_EQ(command("stop").code, 0);
    ASSERT_TRUE(QDir(dir() + QStringLiteral("data")).removeRecursively());
    const CommandRun again = command("install", port);
    ASSERT_EQ(again.code, 0) << again.out.toStdString() << again.err.toStdString();
    EXPECT_TRUE(QDir(dir() + QStringLiteral("data/mysql")).exists());
    EXPECT_EQ(command("status").code, 0);
}

// A bad option stops the server from starting: the command fails with the server's words.
TEST_F(PrivateServerTest, BadOptionGivesAClearError)
{
    // Written before the install, which has to keep the extra line: with a freshly built text the
    // bad option would be gone and the server would start. The free port rules out a failure
    // because 3306 is taken.
    QFile cnf(dir() + QStringLiteral("my.cnf"));
    ASSERT_TRUE(cnf.open(QIODevice::WriteOnly));
    cnf.write((WithPort(BuildConfigText(dir()), m_port) + QStringLiteral("\nno-such-server-option=1\n")).toUtf8());
    cnf.close();
    const CommandRun r = command("install", {QStringLiteral("--no-database")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("no-such-server-option"))) << r.err.toStdString();
    // Only "not running" is required; whether the failed installation counts as stopped or as not
    // installed is left open.
    EXPECT_NE(PrivateServer(dir()).state(), platform::ServiceRunning);
}

} // namespace installer

namespace installer {

// Where a systemd user session exists, the private server is the user unit: installed,
// enabled, started and stopped through "systemctl --user". A stand-in systemctl on PATH
// plays the user manager: it runs the unit's ExecStart and records every call.
TEST_F(PrivateServerTest, UserSessionRunsTheServerAsAUserUnit)
{
    const QString config = m_fake.path() + QStringLiteral("/config");
    const QString calls = m_fake.path() + QStringLiteral("/calls");
    // start takes the command after ExecStart= from the unit file and runs it in a session of its
    // own; its output is redirected so that a caller reading the script's output need not wait for
    // the server to end. The saved $! is the server's process number, which the MainPID question
    // returns. stop returns only when "kill -0" no longer finds the process. Other calls, such as
    // enable, are only logged and succeed. %1 is the log, %2 the configuration folder, %3 the
    // folder for the process number.
    writeFakeSystemctl(
        QStringLiteral("#!/bin/sh\n"
                       "echo \"$*\" >>'%1'\n"
                       "unit='%2/systemd/user/mariadb.service'; pidf='%3/mainpid'\n"
                       "case \"$*\" in\n"
                       "  '--user is-system-running') echo running ;;\n"
                       "  '--user start mariadb.service')\n"
                       "    cmd=$(sed -n 's/^ExecStart=//p' \"$unit\")\n"
                       "    setsid $cmd </dev/null >/dev/null 2>&1 & echo $! >\"$pidf\" ;;\n"
                       "  *MainPID*) cat \"$pidf\" ;;\n"
                       "  '--user stop mariadb.service')\n"
                       "    p=$(cat \"$pidf\"); kill \"$p\"; while kill -0 \"$p\" 2>/dev/null; do sleep 0.2; done ;;\n"
                       "esac\n")
            .arg(calls, config, m_fake.path()));
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // systemd looks for user units in systemd/user under this folder, so the unit lands in the
    // temporary folder and not among the developer's own.
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    // A guard and not a last line, because a failed ASSERT leaves the test early. A null old value
    // means the variable was not set, and then it is removed again, not set to an empty text.
    auto restore =
        qScopeGuard([&] { oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig); });
    // Opens the file anew for each question, so every check sees the calls made up to then.
    auto callLog = [&] {
        QFile f(calls);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    };

    const CommandRun installed =
        command("install", {QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--no-database")});
    ASSERT_EQ(installed.code, 0) << installed.out.toStdString() << installed.err.toStdString();
    PrivateServer server(dir());
    ASSERT_TRUE(server.usesUserUnit());
    EXPECT_EQ(server.userUnitPath(), config + QStringLiteral("/systemd/user/mariadb.service"));
    QFile unit(server.userUnitPath());
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(unit.readAll()), server.unitText());
    EXPECT_TRUE(callLog().contains(QLatin1String("--user enable mariadb.service"))) << callLog().toStdString();
    EXPECT_TRUE(callLog().contains(QLatin1String("--user start mariadb.service")));
    EXPECT_EQ(server.state(), platform::ServiceRunning);

    // Another folder's server of the same name does not take this user's unit over.
    QTemporaryDir otherDir(QStringLiteral("/tmp/pvr-XXXXXX"));
    PrivateServer other(otherDir.path());
    QString error;
    // The other folder gets a complete option file with a port of its own, so the refusal below
    // can only come from the unit that already belongs to the first folder.
    ASSERT_TRUE(other.writeConfig(WithPort(BuildConfigText(otherDir.path() + QLatin1Char('/')), FreePort()), &error));
    EXPECT_FALSE(other.install(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("другой папки"))) << error.toStdString();

    const CommandRun removed = command("uninstall");
    ASSERT_EQ(removed.code, 0) << removed.err.toStdString();
    EXPECT_TRUE(callLog().contains(QLatin1String("--user stop mariadb.service")));
    EXPECT_TRUE(callLog().contains(QLatin1String("--user disable mariadb.service")));
    // Removal has to take the unit file away too, otherwise the name would stay taken for a server
    // in another folder.
    EXPECT_FALSE(QFile::exists(server.userUnitPath()));
    EXPECT_NE(server.state(), platform::ServiceRunning);
}

} // namespace installer

namespace installer {

// A program folder with a blank in its path: the data folder's initialisation (whose
// script passes the folder on unquoted) and the server work, and the user unit quotes it.
TEST_F(PrivateServerTest, FolderWithABlankInItsPath)
{
    QTemporaryDir parent(QStringLiteral("/tmp/pvr x y-XXXXXX"));
    ASSERT_TRUE(parent.isValid());
    const QString folder = parent.path() + QStringLiteral("/srv 1/");
    auto stop = qScopeGuard([&] { PrivateServer(folder).stop(nullptr); });
    const CommandRun installed = RunCommandLine({QStringLiteral("install"), QStringLiteral("--private"), folder,
                                                 QStringLiteral("--port"), QString::number(m_port)});
    ASSERT_EQ(installed.code, 0) << installed.out.toStdString() << installed.err.toStdString();
    EXPECT_TRUE(QDir(folder + QStringLiteral("data/mysql")).exists());
    EXPECT_EQ(RunCommandLine({QStringLiteral("status"), QStringLiteral("--private"), folder}).code, 0);
    IniFile ini(folder + QStringLiteral("Setting/admin.ini"));
    Database db;
    QString error;
    ASSERT_TRUE(db.connect(ConnectionSettings::fromIni(ini), &error)) << error.toStdString();
    EXPECT_EQ(db.SelectText(QStringLiteral("select @@datadir")), folder + QStringLiteral("data/"));

    // The unit's command line: each word that has a blank in quotes, % and $ kept literal.
    const QString unit = PrivateServer(QStringLiteral("/tmp/a b%c$d/")).unitText();
    EXPECT_TRUE(unit.contains(QStringLiteral(" \"--defaults-file=/tmp/a b%%c$$d/my.cnf\" "))) << unit.toStdString();
    EXPECT_TRUE(unit.contains(QStringLiteral("PIDFile=/tmp/a b%%c$d/data/mariadb.pid\n"))) << unit.toStdString();
}

// A server tool that fails: its own words come with the installer's text.
TEST_F(PrivateServerTest, FailingToolShowsItsOwnMessage)
{
    QFile tool(fakeBin() + QStringLiteral("/mariadb-install-db"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\necho 'Installing MariaDB/MySQL system tables'\n"
               "echo 'mariadbd: Disk full (/tmp/x); waiting for someone to free space' >&2\nexit 1\n");
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const CommandRun r = command("install", {QStringLiteral("--port"), QString::number(m_port)});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Не удалось подготовить папку данных"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("Disk full (/tmp/x); waiting for someone"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QLatin1String("system tables"))) << r.err.toStdString();
}

} // namespace installer
