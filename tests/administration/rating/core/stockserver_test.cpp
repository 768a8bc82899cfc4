// Import and rating of a few hundred thousand calls on a server with a stock
// installation's settings (utf8mb4 as the server's and the database's character set,
// 16 MB memory tables, 128 MB buffer pool), and the schema upgrade there.
#include "administration/rating/core/callimport.h"
#include "administration/rating/core/ratingrun.h"
#include "shared/core/schema.h"
#include "support/ratingdata.h"
#include "support/ratinggen.h"
#include "support/testdb.h"

namespace rating {

class StockServer : public StockServerSuite {
protected:
    void SetUp() override
    {
        StockServerSuite::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // what the suite is about: a server and a database as a stock installation makes them
        ASSERT_EQ(db().SelectInt(QStringLiteral("select @@max_heap_table_size")), 16 * 1024 * 1024);
        ASSERT_EQ(db().SelectText(QStringLiteral("select default_character_set_name from information_schema.schemata "
                                                 "where schema_name=database()")),
                  QStringLiteral("utf8mb4"));
    }
};

TEST_F(StockServer, ImportsAndRatesAFewHundredThousandCalls)
{
    RatingDataSpec data;
    data.calls = 300000;
    data.codes = 2000;
    data.employees = 300;
    data.days = 60;
    RatingDataGenerator generator(data);
    generator.makeDirectory(db());
    generator.makeCalls(db(), data.calls);

    const ImportResult imported = RunImport(db(), ImportOptions{});
    EXPECT_FALSE(imported.failed) << imported.error.toStdString();
    EXPECT_FALSE(imported.bindingFailed) << imported.error.toStdString();
    ASSERT_EQ(imported.inserted, data.calls);

    RatingOptions options;
    options.from = data.first;
    options.to = data.first.addDays(data.days - 1);
    const RatingResult rated = RunRating(db(), UserRight::Administrator, options);
    EXPECT_EQ(rated.outcome, RatingResult::Outcome::Done);
    const qint64 outgoing =
        db().SelectInt(QStringLiteral("select count(*) from ats_phone where trim(IncomingMark)=\"\""));
    EXPECT_GT(outgoing, 200000);
    EXPECT_EQ(rated.rows, outgoing);
    EXPECT_EQ(rated.rated, outgoing);
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_phone where trim(IncomingMark)=\"\" and "
                                            "year(DTarification)=0")),
              0);
    // the directions, Cyrillic text, come through the rating unchanged
    const QString matched = QStringLiteral(" from ats_phone ph join phonemask pm on pm.idMask=ph.id_mask where "
                                           "ph.tarPlan in (select idPlan from ats_tarplan)");
    EXPECT_GT(db().SelectInt(QStringLiteral("select count(*)") + matched), 100000);
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*)") + matched +
                             QStringLiteral(" and binary ph.Direction<>binary trim(pm.pDirection)")),
              0);
    EXPECT_TRUE(tdb().logLines().isEmpty()) << tdb().logLines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(StockServer, TheUpgradeCreatesItsTableInTheProgramsCodePage)
{
    db().ExecSql(QStringLiteral("drop table room"));
    ASSERT_TRUE(schema::UpgradeAtStart(db()));
    EXPECT_EQ(db().SelectText(QStringLiteral("select table_collation from information_schema.tables where "
                                             "table_schema=database() and table_name=\"room\"")),
              QStringLiteral("cp1251_general_ci"));
    EXPECT_EQ(db().SelectText(QStringLiteral("select name from room")), QStringLiteral("Приёмная"));
}

} // namespace rating
