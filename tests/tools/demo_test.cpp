// The demo data of the local database that scripts/run makes: the simulated PBX's
// calls, stored by the collector, imported and rated, come out bound to the demo
// employees, priced, and shown by the call list of the organisation selected at start.
#include "administration/alerts/core/alertevaluation.h"
#include "administration/alerts/core/alertlist.h"
#include "administration/alerts/core/alertrules.h"
#include "administration/browsing/core/calllist.h"
#include "administration/rating/core/callimport.h"
#include "administration/rating/core/jobend.h"
#include "administration/rating/core/ratingrun.h"
#include "collection/core/collectorengine.h"
#include "pbxsim/pbxlines.h"
#include "pbxsim/simtemplate.h"
#include "shared/core/schema.h"
#include "shared/core/sqltext.h"
#include "support/testdb.h"

#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>

class DemoData : public DatabaseSuite {
protected:
    static void SetUpTestSuite()
    {
        DatabaseSuite::SetUpTestSuite();
        if (!TestDatabase::available())
            return;
        schema::RunSqlScript(db(), QStringLiteral(PBX_SOURCE_DIR "/tools/demo/demo-data.sql"));
        for (const QString &sql : pbxsim::TemplateSql(*pbxsim::FindMake(QStringLiteral("panasonic"))))
            db().ExecSql(sql);
    }

    // Stores n calls of the simulated PBX from start, line by line as the collector receives them.
    static void collect(const QDateTime &start, int n, quint32 seed,
                        const std::function<void(pbxsim::CallGenerator &)> &prepare = {})
    {
        const pbxsim::Make &make = *pbxsim::FindMake(QStringLiteral("panasonic"));
        QTemporaryDir folder;
        Database conn;
        collection::CollectorEngine engine(conn, folder.path() + QLatin1Char('/'));
        collection::CollectorSettings s;
        s.connection = TestDatabase::serverSettings();
        s.connection.database = tdb().name();
        s.parser.dateFormat = make.dateFormat;
        engine.setSettings(s);
        ASSERT_TRUE(conn.connect(s.connection));
        engine.loadCurrentTemplate();
        pbxsim::CallGenerator calls(make, seed, start);
        if (prepare)
            prepare(calls);
        for (int i = 0; i < n; ++i)
            engine.write_to_mysql(calls.next(), make.atsName);
    }

    static void importAndRate(const QDate &day)
    {
        const rating::ImportResult imported = rating::RunImport(db(), rating::ImportOptions{});
        ASSERT_FALSE(imported.failed || imported.bindingFailed) << imported.error.toStdString();
        rating::RatingOptions rating;
        rating.from = rating.to = day;
        rating::RunRating(db(), UserRight::Administrator, rating);
    }

    static qint64 count(const QString &sql) { return db().SelectInt(sql); }
};

TEST_F(DemoData, EveryInternalNumberAndLineIsFullyDescribed)
{
    // One employee per internal number 101..160, each with an organisation, department,
    // a division of that department, a position and a room that exist.
    EXPECT_EQ(
        count(QStringLiteral("select count(distinct p.ext) from ats_people p join ats_org o on o.id=p.org "
                             "join ats_departm d on d.id_dep=p.departm join ats_division v on v.id_div=p.division "
                             "and v.departm=p.departm join ats_doljnost j on j.idDolj=p.doljnost "
                             "join room r on r.id=p.id_room where o.current=1 and p.ext between 101 and 160")),
        60);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ats_people where ext<>0")), 60);
    // The lines 1..16 the simulator prints, each on a plan that exists.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ats_num_conversion c join ats_tarplan t on t.idPlan=c.tarPlan "
                                   "where c.n_line between 1 and 16")),
              16);
    EXPECT_GT(count(QStringLiteral("select count(*) from holidays where year(data_hol)=year(curdate())")), 0);
    // The demo organisation is the one the call list selects at start.
    const browsing::OrgList orgs = browsing::LoadOrgList(db());
    ASSERT_GT(orgs.selected, 0);
    EXPECT_EQ(orgs.names[orgs.selected], QStringLiteral("ООО «Волжская торговая компания»"));
}

TEST_F(DemoData, SimulatedCallsAreBoundPricedAndListed)
{
    const QDate day(2026, 12, 14); // a Monday
    collect(QDateTime(day, QTime(8, 0)), 400, 1);
    importAndRate(day);
    const QString ofDay = QStringLiteral(" date(ats_DateTime)=") + SqlDate(day);
    const qint64 calls = count(QStringLiteral("select count(*) from ats_phone where") + ofDay);
    ASSERT_GT(calls, 300);
    EXPECT_EQ(calls, count(QStringLiteral("select count(*) from ats_cdr where") + ofDay));

    // Bound: owner, organisation, department, division, position and room of every call.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ats_phone where (owner_ext=0 or org=0 or departm=0 or "
                                   "division=0 or doljnost=0 or id_room=0) and") +
                    ofDay),
              0);
    // Priced: every outgoing call has a code; every one that lasted has a price.
    const QString outgoing = QStringLiteral(" trim(IncomingMark)=\"\" and") + ofDay;
    EXPECT_GT(count(QStringLiteral("select count(*) from ats_phone where") + outgoing), 300);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from ats_phone where (id_mask=0 or Direction=\"\") and") + outgoing), 0);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from ats_phone where SpeakTimeSec>0 and ring_money<=0 and") + outgoing),
        0);
    // Local, long-distance, mobile and international numbers all reach their own zone.
    EXPECT_GE(count(QStringLiteral("select count(distinct pm.id_zone) from ats_phone ph join phonemask pm on "
                                   "pm.idMask=ph.id_mask where pm.id_zone<>0")),
              4);
    EXPECT_GT(count(QStringLiteral("select count(*) from ats_phone where isMobile=1 and") + outgoing), 0);
    // A city number (7 digits) is a local call: none begins with the long-distance prefix 8.
    EXPECT_GT(count(QStringLiteral("select count(*) from ats_phone where length(CallNumb)=7 and") + outgoing), 100);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ats_phone where length(CallNumb)=7 and Direction<>\"Местная "
                                   "связь\" and") +
                    outgoing),
              0);

    // The call list of the organisation selected at start shows every call of the day.
    const browsing::OrgList orgs = browsing::LoadOrgList(db());
    ASSERT_GT(orgs.selected, 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from (") +
                    browsing::CallListQuery(day, day, orgs.keys[orgs.selected]) + QStringLiteral(") list")),
              calls);
}

// The demo's alert rules and budget: this morning's calls (as scripts/run makes them) raise
// one alert, the long-distance call of more than half an hour; the sales department stays in its budget.
TEST_F(DemoData, TheMorningRaisesOneAlert)
{
    db().ExecSql(QStringLiteral("delete from alert_raised"));
    db().ExecSql(QStringLiteral("update alert_state set last_phone=(select ifnull(max(id_phone), 0) from ats_phone)"));
    alerts::EvaluateAfterJobs();
    const QDate day(2026, 12, 15);
    collect(QDateTime(day, QTime(8, 0)), 400, 1);
    importAndRate(day);
    rating::SetJobEndHandler({});
    EXPECT_EQ(count(QStringLiteral("select count(*) from alert_rule")), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from alert_budget")), 1);
    const QList<alerts::Alert> raised = alerts::ReadAlerts(db());
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(raised[0].title, QStringLiteral("Разговор по межгороду или с сотовым дольше 30 минут"));
    EXPECT_EQ(raised[0].calls, 1);
    EXPECT_GT(raised[0].money, 0);
}

// A fraud night played by the simulator: the demo's rule of international calls at night
// raises one critical alert with every call of the burst, waiting to be mailed.
TEST_F(DemoData, AFraudNightRaisesTheNightRule)
{
    db().ExecSql(QStringLiteral("delete from alert_raised"));
    db().ExecSql(QStringLiteral("update alert_state set last_phone=(select ifnull(max(id_phone), 0) from ats_phone)"));
    alerts::EvaluateAfterJobs();
    const QDate night(2026, 12, 16);
    collect(QDateTime(night, QTime(3, 0)), 15, 3, [&night](pbxsim::CallGenerator &g) { g.playFraudNight(night, 147); });
    importAndRate(night);
    rating::SetJobEndHandler({});
    const QList<alerts::Alert> raised = alerts::ReadAlerts(db());
    QList<alerts::Alert> nightly;
    for (const alerts::Alert &a : raised)
        if (a.title == QStringLiteral("Международные звонки ночью"))
            nightly << a;
    ASSERT_EQ(nightly.size(), 1);
    EXPECT_EQ(nightly[0].ext, 147);
    EXPECT_EQ(nightly[0].calls, 15);
    EXPECT_EQ(nightly[0].severity, int(alerts::Severity::Critical));
    EXPECT_GT(nightly[0].money, 1000);
    EXPECT_EQ(nightly[0].mail, 1);
}

TEST_F(DemoData, AHolidayIsRatedAtTheReducedPrice)
{
    const QDate holiday = QDate::fromString(
        db().SelectText(QStringLiteral("select cast(min(data_hol) as char) from holidays where weekday(data_hol)<5 and "
                                       "year(data_hol)=year(curdate())")),
        Qt::ISODate);
    ASSERT_TRUE(holiday.isValid());
    collect(QDateTime(holiday, QTime(10, 0)), 60, 2); // within the main (day) hours
    importAndRate(holiday);
    const QString outgoing =
        QStringLiteral(" trim(ph.IncomingMark)=\"\" and date(ph.ats_DateTime)=") + SqlDate(holiday);
    EXPECT_GT(count(QStringLiteral("select count(*) from ats_phone ph where ph.isHolyday=1 and") + outgoing), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ats_phone ph where ph.isHolyday=0 and") + outgoing), 0);
    // Codes with the reduced tariff on holidays charge their night price all day.
    EXPECT_GT(count(QStringLiteral("select count(*) from ats_phone ph join phonemask pm on pm.idMask=ph.id_mask where "
                                   "pm.lgotaVyh=1 and ph.moneyTarif=pm.costNight and") +
                    outgoing),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ats_phone ph join phonemask pm on pm.idMask=ph.id_mask where "
                                   "pm.lgotaVyh=1 and ph.moneyTarif<>pm.costNight and") +
                    outgoing),
              0);
}
