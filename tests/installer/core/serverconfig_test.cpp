// The option file: its lines for a program folder, the backup rule, the system's drop-in
// and the systemctl steps of the system's service.
#include "installer/core/serverconfig.h"
#include "installer/core/servercontrol.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace installer {

namespace {

// Empty lines are kept, so sizes can be compared, and contains() on the result matches whole
// lines, quotes and slashes included.
QStringList Lines(const QString &text)
{
    return text.split(QLatin1Char('\n'));
}

// A missing file gives a marker and not an empty text, so that the two can be told apart; the
// backup table below expects the same marker.
QString ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// ASSERT needs a function that returns nothing, and it leaves only this helper: the calling test
// goes on after a failure here.
void WriteFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace

TEST(ServerConfigTest, FolderLinesNameTheProgramFolder)
{
    const QStringList lines = Lines(BuildConfigText(QStringLiteral("/opt/pbx/")));
    EXPECT_TRUE(lines.contains(QStringLiteral("basedir=\"/opt/pbx/\"")));
    EXPECT_TRUE(lines.contains(QStringLiteral("datadir=\"/opt/pbx/data/\"")));
    // No share/charsets under /opt/pbx: the server keeps its own character sets.
    for (const QString &l : lines)
        EXPECT_FALSE(l.contains(QLatin1String("character-sets-dir"))) << l.toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("[client]"));
    // The built text ends without a line break; WriteConfigFile adds one when it writes the file.
    EXPECT_FALSE(BuildConfigText(QStringLiteral("/opt/pbx/")).endsWith(QLatin1Char('\n')));
    // Reading the folder back drops the quotes that the basedir line puts around it.
    EXPECT_EQ(ConfigBaseDir(BuildConfigText(QStringLiteral("/opt/pbx/"))), QStringLiteral("/opt/pbx/"));
}

TEST(ServerConfigTest, CharacterSetsLineOnlyWhenTheFolderExists)
{
    QTemporaryDir dir;
    const QString p = dir.path() + QLatin1Char('/');
    // The line depends on what is on the disk, so this test needs a real folder where the others
    // can use an invented path.
    ASSERT_TRUE(QDir().mkpath(p + QStringLiteral("share/charsets")));
    EXPECT_TRUE(Lines(BuildConfigText(p))
                    .contains(QStringLiteral("character-sets-dir=\"") + p + QStringLiteral("share/charsets/\"")));
}

TEST(ServerConfigTest, AdjustedLines)
{
    // For the three folder options the old value is thrown away, along with its quotes and the
    // blanks around "=": "datadir = /var/lib/mysql" becomes datadir="/srv/x/data/". Any other line
    // keeps its value and only has backslashes turned into slashes, so C:\temp\db becomes
    // C:/temp/db, and port=3306 stays as it is.
    const struct {
        const char *line;
        const char *expected;
    } cases[] = {
        {"basedir=\"/usr\"", "basedir=\"/srv/x/\""},
        {"datadir = /var/lib/mysql", "datadir=\"/srv/x/data/\""},
        {"character-sets-dir=\"C:\\mysql\\share\"", "character-sets-dir=\"/srv/x/share/charsets/\""},
        {"tmpdir=C:\\temp\\db", "tmpdir=C:/temp/db"},
        {"port=3306", "port=3306"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AdjustConfigLine(QString::fromUtf8(c.line), QStringLiteral("/srv/x/")), QString::fromUtf8(c.expected))
            << c.line;
}

// The options the programs need are there; the MySQL 4.1 lines, which stop a current
// server from starting, are not.
TEST(ServerConfigTest, OptionsOfACurrentServer)
{
    const QStringList lines = Lines(BuildConfigText(QStringLiteral("/opt/pbx/")));
    // These are matched as whole lines, so a changed value fails as well as a missing option.
    for (const char *needed : {"port=3306", "lower_case_table_names=1", "sql_mode=''", "character-set-server=cp1251",
                               "collation-server=cp1251_general_ci", "max_allowed_packet=32M",
                               "init-connect=\"SET NAMES cp1251\"", "default-character-set=cp1251"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(needed))) << needed;
    // Here a part of a line is enough to fail, so an old option is caught whatever value follows
    // it.
    for (const QString &l : lines)
        for (const char *old : {"set-variable", "date_format", "datetime_format", "thread_concurrency",
                                "skip-character-set-client-handshake"})
            EXPECT_FALSE(l.contains(QLatin1String(old))) << l.toStdString();
}

TEST(ServerConfigTest, CyrillicFolderIsNoticed)
{
    const QString text = BuildConfigText(QStringLiteral("/home/оператор/АТС/"));
    // Gives the whole line with its key and quotes, not just the folder as ConfigBaseDir does.
    EXPECT_EQ(ConfigBaseDirLine(text), QStringLiteral("basedir=\"/home/оператор/АТС/\""));
    EXPECT_TRUE(Lines(text).contains(QStringLiteral("datadir=\"/home/оператор/АТС/data/\"")));
    EXPECT_TRUE(HasCyrillic(ConfigBaseDirLine(text)));
    EXPECT_FALSE(HasCyrillic(ConfigBaseDirLine(BuildConfigText(QStringLiteral("/opt/pbx/")))));
    // Latin letters with accents are not Cyrillic.
    EXPECT_FALSE(HasCyrillic(QStringLiteral("/opt/caf\u00e9/")));
}

TEST(ServerConfigTest, PortIsReadAndReplaced)
{
    const QString text = BuildConfigText(QStringLiteral("/opt/pbx/"));
    EXPECT_EQ(ConfigPort(text), 3306);
    const QString moved = WithPort(text, 23306);
    EXPECT_EQ(ConfigPort(moved), 23306);
    // The port line is replaced in place: a second one added at the end would make the text
    // longer.
    EXPECT_EQ(Lines(moved).size(), Lines(text).size());
    // A port that is not a number falls back to 3306.
    EXPECT_EQ(ConfigPort(QStringLiteral("[mysqld]\nport=abc")), 3306);

    // The window's text keeps the port the program folder's server was installed on
    // (the programs' settings name it); the rest is built afresh.
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // With no my.cnf in the folder there is no port to keep, so the text is the plain one with
    // 3306.
    EXPECT_EQ(WindowConfigText(folder), BuildConfigText(folder));
    QFile cnf(folder + QStringLiteral("my.cnf"));
    ASSERT_TRUE(cnf.open(QIODevice::WriteOnly));
    // Two settings differ from the built text, and only one may survive: port 23307 is carried
    // over, key_buffer_size=1M is dropped.
    cnf.write("[mysqld]\nport=23307\nkey_buffer_size=1M\n");
    cnf.close();
    EXPECT_EQ(WindowConfigText(folder), WithPort(BuildConfigText(folder), 23307));
}

// The system's drop-in keeps the system server's own folders.
TEST(ServerConfigTest, DropInLeavesTheFoldersOut)
{
    QTemporaryDir dir;
    // Without this folder the built text would have no character-sets-dir line, and the check for
    // its removal would pass without testing anything.
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/share/charsets")));
    const QString text = SystemDropInText(BuildConfigText(dir.path() + QLatin1Char('/')));
    EXPECT_FALSE(text.contains(QLatin1String("basedir")));
    EXPECT_FALSE(text.contains(QLatin1String("datadir")));
    EXPECT_FALSE(text.contains(QLatin1String("character-sets-dir")));
    EXPECT_TRUE(Lines(text).contains(QStringLiteral("lower_case_table_names=1")));
}

// Writing keeps the first backup: the file becomes my.cnf.bak only when there is none yet.
TEST(ServerConfigTest, WritingKeepsTheBackup)
{
    // In the last row both files exist: the new text replaces "old", which is not saved anywhere,
    // because the backup already holds "oldest" and must stay the first one.
    const struct {
        const char *name;
        const char *before; // nullptr: no file
        const char *backupBefore;
        const char *backupAfter;
    } cases[] = {
        {"first write", nullptr, nullptr, "<missing>"},
        {"file becomes the backup", "old\n", nullptr, "old\n"},
        {"existing backup kept", "old\n", "oldest\n", "oldest\n"},
    };
    for (const auto &c : cases) {
        // A new folder for each row, so no backup is carried into the next one.
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/my.cnf");
        if (c.before)
            WriteFile(path, c.before);
        if (c.backupBefore)
            WriteFile(path + QStringLiteral(".bak"), c.backupBefore);
        QString error;
        ASSERT_TRUE(WriteConfigFile(path, QStringLiteral("[mysqld]\nport=1"), &error)) << c.name;
        // The text went in without a line break at its end and comes out with one.
        EXPECT_EQ(ReadFile(path), QStringLiteral("[mysqld]\nport=1\n")) << c.name;
        EXPECT_EQ(ReadFile(path + QStringLiteral(".bak")), QString::fromUtf8(c.backupAfter)) << c.name;
    }
}

TEST(ServerConfigTest, UnwritableFolderGivesTheReason)
{
    QString error;
    // No folder can be made under /proc, not even by root, so the write fails whichever account
    // runs the tests. The reason has to name the path, since it is what the user gets to see.
    EXPECT_FALSE(WriteConfigFile(QStringLiteral("/proc/no-such/my.cnf"), QStringLiteral("x"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("/proc/no-such"))) << error.toStdString();
}

TEST(SystemServiceTest, SystemctlSteps)
{
    // One command is a verb and a unit, without the word systemctl in front.
    const auto args = [](const char *a, const char *b) {
        return QStringList{QString::fromLatin1(a), QString::fromLatin1(b)};
    };
    // Installing only enables the service; starting it is a separate step. The plain name gets
    // ".service" added in each command.
    EXPECT_EQ(SystemService::InstallCommands(QStringLiteral("mariadb")),
              (QList<QStringList>{args("enable", "mariadb.service")}));
    EXPECT_EQ(SystemService::StartCommands(QStringLiteral("mariadb")),
              (QList<QStringList>{args("start", "mariadb.service")}));
    EXPECT_EQ(SystemService::StopCommands(QStringLiteral("mariadb")),
              (QList<QStringList>{args("stop", "mariadb.service")}));
    // The order is part of the check: the service is stopped first and then disabled, because
    // disabling alone leaves a running service running.
    EXPECT_EQ(SystemService::RemoveCommands(QStringLiteral("mariadb")),
              (QList<QStringList>{args("stop", "mariadb.service"), args("disable", "mariadb.service")}));
    // Only the folder and the ending are fixed, not the file name; the server reads drop-in files
    // only when they end in .cnf.
    EXPECT_TRUE(SystemService::DropInPath().startsWith(QLatin1String("/etc/mysql/")));
    EXPECT_TRUE(SystemService::DropInPath().endsWith(QLatin1String(".cnf")));
}

} // namespace installer
