// The talvora command line (talvora-nox, and talvora alike): eval-formula, import and rate against a real database.
#include "shared/core/inifile.h"
#include "support/programrun.h"
#include "support/ratingdata.h"
#include "support/testdb.h"

#include <QProcess>
#include <QTemporaryDir>

namespace talvora {

namespace {

using Outcome = ProgramRun;

// Takes the program as an argument so that the same command line can be given to both binaries and
// the outcomes compared.
Outcome run(const QString &program, const QStringList &args)
{
    return RunProgram(program, args);
}

Outcome talvora(const QStringList &args)
{
    return run(QStringLiteral(TALVORA_BIN), args);
}

} // namespace

TEST(TalvoraCommandLine, EvalFormulaPrintsTheNumberTheRatingWrites)
{
    const struct {
        QStringList args;
        const char *firstLine;
        int status;
        const char *error; // part of standard error
    } cases[] = {
        {{QStringLiteral("((Cena/60)*sec+(cenaMestn/60)*sec+(Cena/2))*1.2"), QStringLiteral("cena=0,5"),
          QStringLiteral("CENAMESTN=0.1"), QStringLiteral("sec=90")},
         "1.38",
         0,
         ""},
        {{QStringLiteral("1/3")}, "0.333333333333333", 0, ""},
        // the values as the decimals they are written as
        {{QStringLiteral("int(cena*ceil(sec/60)*10)/10"), QStringLiteral("cena=0,70"), QStringLiteral("sec=45")},
         "0.7",
         0,
         ""},
        {{QStringLiteral("roundto(cena*sec/60;-2)"), QStringLiteral("cena=0.1"), QStringLiteral("sec=15")},
         "0.02",
         0,
         ""},
        {{QStringLiteral("0.0000012")}, "1.2E-6", 0, ""},
        {{QStringLiteral("cena + x*2"), QStringLiteral("cena=0.5")}, "0.5", 1, "неизвестная переменная"},
        {{QStringLiteral("sin 2")}, "0", 1, "синтаксическая ошибка"},
        {{QStringLiteral("цена")}, "0", 1, "недопустимый символ"},
        {{QStringLiteral("1"), QStringLiteral("novalue")}, "", 2, "not name=value"},
        {{}, "", 2, "expression is missing"},
    };
    for (const auto &c : cases) {
        const Outcome r = talvora(QStringList{QStringLiteral("eval-formula")} << c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.out.section(QLatin1Char('\n'), 0, 0), QString::fromLatin1(c.firstLine))
            << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.error))) << r.err.toStdString();
    }
}

// The expected values are not written down: the outcome of one binary is the measure for the
// other. The list mixes a job that succeeds, jobs with faulty arguments, the help text and an
// unknown command, so status and both output streams are compared on good and bad paths.
TEST(TalvoraCommandLine, TheWindowProgramRunsTheSameJobs)
{
    // `talvora` hands every command line with a command to the jobs of `talvora-nox`.
    const QStringList cases[] = {
        {QStringLiteral("eval-formula"), QStringLiteral("cena*sec/60"), QStringLiteral("cena=0.5"),
         QStringLiteral("sec=90")},
        {QStringLiteral("eval-formula"), QStringLiteral("sin 2")},
        {QStringLiteral("rate"), QStringLiteral("--from"), QStringLiteral("14.12.2026"), QStringLiteral("--to"),
         QStringLiteral("2026-12-14")},
        {QStringLiteral("import"), QStringLiteral("extra")},
        {QStringLiteral("archive"), QStringLiteral("extra")},
        {QStringLiteral("report"), QStringLiteral("mainGrid.frf"), QStringLiteral("--out"), QStringLiteral("x.doc")},
        {QStringLiteral("--help")},
        {QStringLiteral("no-such-job")},
    };
    for (const QStringList &args : cases) {
        const Outcome nox = talvora(args);
        const Outcome window = run(QStringLiteral(TALVORA_WINDOW_BIN), args);
        EXPECT_EQ(window.status, nox.status) << args.join(' ').toStdString();
        EXPECT_EQ(window.out, nox.out) << args.join(' ').toStdString();
        EXPECT_EQ(window.err, nox.err) << args.join(' ').toStdString();
        // Two programs that print nothing would agree as well, so some output is required.
        EXPECT_FALSE(nox.out.isEmpty() && nox.err.isEmpty()) << args.join(' ').toStdString();
    }
}

// Text decoded with the wrong character set would come out garbled and no longer contain the
// quoted Russian word.
TEST(TalvoraCommandLine, HelpKeepsItsRussianNames)
{
    // The usage text is UTF-8 like the rest of the sources: the menu's name comes out as it is written.
    const Outcome help = talvora({QStringLiteral("--help")});
    EXPECT_TRUE(help.out.contains(QStringLiteral("\"Печать\" menu"))) << help.out.toStdString();
}

// Gives the jobs a temporary program folder, passed with --home. Only the database name and the
// port differ from the test server's own settings; the rest is written to admin.ini as it is.
class TalvoraJobs : public DatabaseSuite {
protected:
    // A program folder whose admin.ini points at the suite's database.
    QString makeHome(int port)
    {
        ConnectionSettings s = TestDatabase::serverSettings();
        s.database = tdb().name();
        s.port = port;
        IniFile admin(m_home.path() + QStringLiteral("/Setting/admin.ini"), true);
        EXPECT_TRUE(s.toIni(admin));
        return m_home.path();
    }
    QTemporaryDir m_home;
};

TEST_F(TalvoraJobs, ImportThenRateFromTheCommandLine)
{
    if (TestDatabase::serverSettings().port <= 0)
        GTEST_SKIP() << "the test server has no TCP port";
    const QString home = makeHome(TestDatabase::serverSettings().port);
    CodeRow code;
    code.mask = QStringLiteral("8017");
    AddCode(db(), code);
    RawRow raw;
    raw.intNumb = 555;
    AddRaw(db(), raw);
    AddRaw(db(), raw);

    Outcome r = talvora({QStringLiteral("import"), QStringLiteral("--home"), home});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("new records: 2\ntime: "))) << r.out.toStdString();
    r = talvora({QStringLiteral("import"), QStringLiteral("--home"), home, QStringLiteral("--reference")});
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("new records: 0\n"))) << r.out.toStdString();

    r = talvora({QStringLiteral("rate"), QStringLiteral("--from"), QStringLiteral("2026-12-14"), QStringLiteral("--to"),
                 QStringLiteral("2026-12-14"), QStringLiteral("--home"), home});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("rated calls: 2\ntime: "))) << r.out.toStdString();
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_phone where ring_money=1.38")), 2);

    // A call of a number nobody has yet, imported statement by statement, then its new
    // employee: a rating of his organisation binds the call first and prices it.
    RawRow fresh;
    fresh.intNumb = 556;
    const qint64 freshId = AddRaw(db(), fresh);
    r = talvora({QStringLiteral("import"), QStringLiteral("--home"), home, QStringLiteral("--reference")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const qint64 org = db().SelectInt(QStringLiteral("select min(id) from ats_org"));
    db().ExecSql(QStringLiteral("insert into ats_people (name, ext, org) values (\"Новый\", 556, ") +
                 QString::number(org) + QLatin1Char(')'));
    r = talvora({QStringLiteral("rate"), QStringLiteral("--from"), QStringLiteral("2026-12-14"), QStringLiteral("--to"),
                 QStringLiteral("2026-12-14"), QStringLiteral("--org"), QString::number(org), QStringLiteral("--home"),
                 home});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("rated calls: 1\n"))) << r.out.toStdString();
    EXPECT_EQ(db().SelectText(QStringLiteral("select concat(org, ' ', ring_money) from ats_phone where id_ats_cdr=") +
                              QString::number(freshId)),
              QString::number(org) + QStringLiteral(" 1.38"));

    r = talvora({QStringLiteral("rate"), QStringLiteral("--from"), QStringLiteral("14.12.2026"), QStringLiteral("--to"),
                 QStringLiteral("2026-12-14"), QStringLiteral("--home"), home});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("YYYY-MM-DD")));
}

// The failure has to show in three places: the exit status, standard error and the error.log of
// the folder given with --home. A run without a terminal would leave just the log to look at.
TEST_F(TalvoraJobs, AConnectionFailureIsReportedAndLogged)
{
    // The port of admin.ini is honoured: nothing listens on port 1.
    const QString home = makeHome(1);
    const Outcome r = talvora({QStringLiteral("import"), QStringLiteral("--home"), home});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Нет соединения с базой данных"))) << r.err.toStdString();
    // The test creates no such file itself, so being able to open it shows that the program wrote
    // it.
    QFile log(home + QStringLiteral("/error.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().isEmpty());
}

} // namespace talvora
