// `talvora archive` from the command line, as cron runs it.
#include "shared/core/inifile.h"
#include "support/programrun.h"
#include "support/testdb.h"
#include "support/zipentry.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace talvora {

// Runs the real program as a separate process against the suite's database. What the program needs
// to know reaches it through the admin.ini of a temporary folder, passed with --home.
class TalvoraArchive : public DatabaseSuite {
protected:
    // A program folder whose admin.ini points at the suite's database (at `port`).
    QString makeHome(int port, const QString &pathToArc = QString())
    {
        ConnectionSettings s = TestDatabase::serverSettings();
        s.database = tdb().name();
        s.port = port;
        // Without a socket and with a numeric host the connection goes over TCP, so the port
        // decides whether it succeeds. The failure case with port 1 depends on that.
        s.socket.clear();
        s.host = QStringLiteral("127.0.0.1");
        IniFile admin(m_home.path() + QStringLiteral("/Setting/admin.ini"), true);
        EXPECT_TRUE(s.toIni(admin));
        // Written only when a folder is given, so the failure test runs with no archive folder in
        // its settings.
        if (!pathToArc.isEmpty()) {
            EXPECT_TRUE(admin.writeString(QStringLiteral("ARC"), QStringLiteral("PathToArc"), pathToArc));
        }
        return m_home.path();
    }
    static ProgramRun talvora(const QStringList &args) { return RunProgram(QStringLiteral(TALVORA_BIN), args); }

    QTemporaryDir m_home;
};

TEST_F(TalvoraArchive, WritesTheArchiveAndPrintsItsPath)
{
    const int port = TestDatabase::serverSettings().port;
    if (port <= 0)
        GTEST_SKIP() << "the test server has no TCP port";
    QTemporaryDir byOption, bySetting;
    // The settings name bySetting in both cases. The first shows that --dir wins over it, the
    // second that it is used when the option is absent.
    const QString home = makeHome(port, bySetting.path());
    const struct {
        QStringList args;
        QString folder;
    } cases[] = {
        {{QStringLiteral("--dir"), byOption.path()}, byOption.path()},
        {{}, bySetting.path()},
    };
    for (const auto &c : cases) {
        const ProgramRun r = talvora(QStringList{QStringLiteral("archive"), QStringLiteral("--home"), home} << c.args);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        // Standard output must hold the path and nothing else, so that a script can take it as it
        // is.
        const QString path = r.out.trimmed();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(c.folder).absoluteFilePath()) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(tdb().name() + QLatin1Char('_')));
        EXPECT_TRUE(ZipEntry(path, "manifest.txt").contains("ats_cdr\t"));
        // Hidden files are counted too, so a temporary file left beside the archive would make
        // this fail.
        EXPECT_EQ(QDir(c.folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

// Status 1 stands for a job that could not be done, here no connection or a missing folder, and
// status 2 for a wrong command line. The reason goes to standard error, and standard output stays
// empty in each case.
TEST_F(TalvoraArchive, AFailureSaysWhyAndLeavesNoFile)
{
    const int port = TestDatabase::serverSettings().port;
    if (port <= 0)
        GTEST_SKIP() << "the test server has no TCP port";
    QTemporaryDir folder;
    const struct {
        int port;
        QStringList args;
        int status;
        const char *says;
    } cases[] = {
        {1, {QStringLiteral("--dir"), folder.path()}, 1, "нет соединения с базой данных"},
        {port, {QStringLiteral("--dir"), folder.path() + QStringLiteral("/missing")}, 1, "Укажите путь"},
        {port, {QStringLiteral("extra")}, 2, "unexpected arguments"},
    };
    for (const auto &c : cases) {
        // Rewrites admin.ini for each case, so port 1 of the first one does not carry over to the
        // next.
        const QString home = makeHome(c.port);
        const ProgramRun r = talvora(QStringList{QStringLiteral("archive"), QStringLiteral("--home"), home} << c.args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // Checked after each case, hidden files included, so a partly written archive would be
        // found as well.
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

} // namespace talvora
