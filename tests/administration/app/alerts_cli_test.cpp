// talvora import and talvora alerts: the alerts of the new calls raised by the import's end
// and by the command for a timer, once each; under systemd they go to the journal (standard
// error) once.
#include "shared/core/cp1251.h"
#include "shared/core/inifile.h"
#include "support/programrun.h"
#include "support/testdb.h"

#include <QFile>
#include <QTemporaryDir>

namespace talvora {

class AlertsCommand : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        if (TestDatabase::serverSettings().port <= 0)
            GTEST_SKIP() << "the test server has no TCP port";
        ConnectionSettings s = TestDatabase::serverSettings();
        s.database = tdb().name();
        IniFile admin(m_home.path() + "/Setting/admin.ini", true);
        ASSERT_TRUE(s.toIni(admin));
    }
    ProgramRun run(QStringList args, const QProcessEnvironment &env = QProcessEnvironment())
    {
        return RunProgram(QStringLiteral(TALVORA_BIN), args << "--home" << m_home.path(), env);
    }
    QTemporaryDir m_home;
};

TEST_F(AlertsCommand, ImportAndTimerRaiseEachAlertOnce)
{
    db().ExecSql("insert into alert_rule (name, severity, prefix, time_from, time_to) values "
                 "('Ночные международные', 2, '810', '22:00:00', '06:00:00')");
    db().ExecSql("insert into ats_cdr (ats_DateTime, IntNumb, LineNumb, CallNumb, SpeakTimeSec, secFromATS) values "
                 "('2026-12-17 03:00:00', 147, '3', '810905551234', 1800, 1), "
                 "('2026-12-17 12:00:00', 147, '3', '810905551235', 1800, 2)");
    ProgramRun r = run({"import"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(db().SelectInt("select count(*) from alert_raised"), 1);

    r = run({"alerts"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "new alerts: 0\n");

    // Calls written by another import, seen by the timer's run; under systemd the journal gets the line.
    db().ExecSql("insert into ats_phone (ats_DateTime, IntNumb, CallNumb) values ('2026-12-18 23:10:00', 150, "
                 "'810447000000')");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("INVOCATION_ID", "0123456789abcdef");
    r = run({"alerts"}, env);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "new alerts: 1\n");
    EXPECT_TRUE(r.err.contains("Оповещение (Критично): Ночные международные. Внутренний 150: звонков 1, первый "
                               "18.12.2026 23:10 на 810447000000"))
        << r.err.toStdString();
    EXPECT_EQ(db().SelectInt("select count(*) from alert_raised"), 2);
    // Each alert once in the program's log.
    QFile log(m_home.path() + "/error.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(cp1251::decode(log.readAll()).count("Оповещение (Критично)"), 2);

    // A period again: nothing new. Bad dates: refused.
    r = run({"alerts", "--from", "2026-12-01", "--to", "2026-12-31"});
    EXPECT_EQ(r.out, "new alerts: 0\n") << r.err.toStdString();
    EXPECT_EQ(run({"alerts", "--from", "2026-12-31", "--to", "2026-12-01"}).status, 2);
    EXPECT_EQ(run({"alerts", "--from", "1.12.2026"}).status, 2);
}

} // namespace talvora
