// The collector from the command line: `brenvik-nox --load-file` and the window
// program `brenvik` with the same arguments load a saved file of PBX lines alike.
#include "collection/core/collectorsettings.h"
#include "pbxsim/pbxlines.h"
#include "pbxsim/simtemplate.h"
#include "shared/core/inifile.h"
#include "support/programrun.h"
#include "support/testdb.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace collection {

namespace {

using Outcome = ProgramRun;

// The program paths are compile-time byte strings, hence the conversion from the local 8-bit
// encoding.
Outcome run(const char *program, const QStringList &args)
{
    return RunProgram(QString::fromLocal8Bit(program), args);
}

} // namespace

class CollectorCommandLine : public DatabaseSuite {
protected:
    // The result of FindMake is dereferenced unchecked, so the simulator must know the make
    // "panasonic".
    static const pbxsim::Make &make() { return *pbxsim::FindMake(QStringLiteral("panasonic")); }

    // This static function hides the base class's one, so it has to call it itself to get the
    // database before adding the template.
    static void SetUpTestSuite()
    {
        DatabaseSuite::SetUpTestSuite();
        // Without a test server there is no database to put the template into.
        if (!TestDatabase::available())
            return;
        for (const QString &sql : pbxsim::TemplateSql(make()))
            db().ExecSql(sql);
    }

    // A program folder whose admin.ini points at the suite's database.
    QString makeHome()
    {
        // The date format comes from the same make that generates the lines; with another one the
        // parser could misread their dates.
        CollectorSettings s;
        s.connection = TestDatabase::serverSettings();
        s.connection.database = tdb().name();
        s.parser.dateFormat = make().dateFormat;
        IniFile admin(m_home.path() + QStringLiteral("/Setting/admin.ini"), true);
        EXPECT_TRUE(s.connection.toIni(admin));
        EXPECT_TRUE(s.write(admin));
        return m_home.path();
    }

    // A saved file of n lines of the simulated PBX from start.
    QString writeLines(const QString &name, const QDateTime &start, int n)
    {
        // Everything but the start is fixed, so files written for two days hold the same calls at
        // shifted dates, which the final comparison of the reports relies on.
        pbxsim::CallGenerator calls(make(), 7, start);
        QByteArray text;
        for (int i = 0; i < n; ++i)
            text += calls.next().toLatin1() + "\r\n";
        const QString path = m_home.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    QTemporaryDir m_home;
};

TEST_F(CollectorCommandLine, BothProgramsLoadASavedFile)
{
    if (TestDatabase::serverSettings().port <= 0)
        GTEST_SKIP() << "the test server has no TCP port";
    const QString home = makeHome();
    // Both programs store into the same table, so each gets its own day; on one day the second
    // program's calls would repeat the first's and its report could not show 0 duplicates.
    const struct {
        const char *program;
        QDateTime start;
    } cases[] = {
        {BRENVIK_NOX_BIN, QDateTime(QDate(2026, 12, 14), QTime(8, 0))},
        {BRENVIK_BIN, QDateTime(QDate(2026, 12, 15), QTime(8, 0))},
    };
    QStringList reports;
    for (const auto &c : cases) {
        // Rows from the previous program stay in the table, so the stored calls are checked as
        // growth over this count.
        const qint64 before = db().SelectInt(QStringLiteral("select count(*) from ats_cdr"));
        // The name comes from the date, such as 20261214.txt, so the second file does not
        // overwrite the first.
        const QString file =
            writeLines(c.start.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt"), c.start, 5);
        const Outcome r = run(c.program, {QStringLiteral("--load-file"), file, QStringLiteral("--home"), home});
        EXPECT_EQ(r.status, 0) << c.program << "\n" << r.err.toStdString();
        // "Обработано: 5/Добавлено: N\nДубликатов: 0\nОшибок: 0\n..."; the N calls are stored.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^Обработано: 5/Добавлено: (\\d+)\nДубликатов: 0\nОшибок: 0\n"))
                .match(r.out);
        ASSERT_TRUE(m.hasMatch()) << c.program << "\n" << r.out.toStdString();
        // The report may add fewer calls than the 5 lines processed, so the test asks for at least
        // one and then checks that the table grew by exactly the reported number.
        EXPECT_GT(m.captured(1).toInt(), 0);
        EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_cdr")), before + m.captured(1).toInt())
            << c.program;
        reports << r.out;

        // A file that cannot be opened must end the program with status 1 and a message on the
        // error stream.
        const Outcome missing = run(c.program, {QStringLiteral("--load-file"), home + QStringLiteral("/none.txt"),
                                                QStringLiteral("--home"), home});
        EXPECT_EQ(missing.status, 1) << c.program;
        EXPECT_TRUE(missing.err.contains(QStringLiteral("Не удалось открыть файл"))) << missing.err.toStdString();
    }
    // The same calls on another day: the same counts from either program.
    EXPECT_EQ(reports.value(0), reports.value(1));
}

} // namespace collection
