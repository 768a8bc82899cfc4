// The batched import and rating give the same ats_phone as the statement-by-statement
// path, column by column, on random data.
#include "administration/rating/core/callimport.h"
#include "administration/rating/core/ratingrun.h"
#include "support/ratingdata.h"
#include "support/ratinggen.h"
#include "support/testdb.h"

namespace rating {

class BothPaths : public DatabaseSuite {
protected:
    // raw calls without a date: copied, never bound nor rated
    static constexpr int kDateless = 3;
    // the fast path's batch and code limits for the runs
    RatingOptions tuning;

    QStringList importAndRate(bool fast, const RatingDataSpec &data)
    {
        db().ExecSql(QStringLiteral("delete from ats_phone"));
        db().ExecSql(QStringLiteral("alter table ats_phone auto_increment=1"));
        ImportOptions import;
        import.fast = fast;
        import.alowConvLines = true;
        const ImportResult imported = RunImport(db(), import);
        EXPECT_FALSE(imported.failed);
        EXPECT_EQ(imported.inserted, data.calls + kDateless);

        // Between import and rating: durations out of step, a division deleted, employees moved.
        db().ExecSql(QStringLiteral("update ats_phone set SpeakTimeMin=\"00:00:01\" where id_phone%5=0"));
        db().ExecSql(QStringLiteral("delete from ats_division where id_div=2"));
        db().ExecSql(QStringLiteral("update ats_people set org=(org+1)%6, id_room=id_room+1 where ext%3=0"));

        RatingOptions whole = tuning;
        whole.fast = fast;
        whole.from = data.first.addDays(3); // calls outside the period stay unrated
        whole.to = data.first.addDays(data.days - 3);
        const RatingResult rated = RunRating(db(), UserRight::Administrator, whole);
        EXPECT_EQ(rated.outcome, RatingResult::Outcome::Done);
        const QStringList afterWhole = PhoneRows(db());

        // A second run over part of the period for one organisation overwrites those calls.
        db().ExecSql(QStringLiteral("update holidays set data_hol=date_add(data_hol, interval 1 day)"));
        RatingOptions one = whole;
        one.orgKey = QStringLiteral("2");
        one.from = data.first.addDays(10);
        one.to = data.first.addDays(20);
        RunRating(db(), UserRight::Administrator, one);
        db().ExecSql(QStringLiteral("update holidays set data_hol=date_sub(data_hol, interval 1 day)"));
        db().ExecSql(QStringLiteral("insert into ats_division (id_div, name) values (2, \"v2\")"));
        db().ExecSql(QStringLiteral("update ats_people set org=(org+5)%6, id_room=id_room-1 where ext%3=0"));
        return afterWhole + QStringList{QStringLiteral("--")} + PhoneRows(db());
    }
    // The import and both ratings on the data of seed; every row and column the same.
    void compareOn(RatingDataSpec data)
    {
        const unsigned seed = data.seed;
        db().ExecSql(QStringLiteral("delete from ats_cdr"));
        RatingDataGenerator generator(data);
        generator.makeDirectory(db());
        generator.makeCalls(db(), data.calls);
        for (int i = 0; i < kDateless; ++i) {
            RawRow dateless;
            dateless.dateTime = QStringLiteral("0000-00-00 00:00:00");
            dateless.intNumb = 100 + i;
            AddRaw(db(), dateless);
        }
        if (seed == 4)
            db().ExecSql(QStringLiteral("insert into ats_people (name, ext, org, departm, division, doljnost) "
                                        "values (\"Двойник\", 101, 1, 1, 1, 1)"));

        const QStringList reference = importAndRate(false, data);
        const QStringList fast = importAndRate(true, data);
        ASSERT_EQ(reference.size(), fast.size());
        int differences = 0;
        for (qsizetype i = 0; i < reference.size() && differences < 5; ++i) {
            if (reference[i] != fast[i]) {
                ++differences;
                ADD_FAILURE() << "seed " << seed << " row " << i << "\nreference: " << reference[i].toStdString()
                              << "\nfast:      " << fast[i].toStdString();
            }
        }
    }
};

TEST_F(BothPaths, GiveTheSameCallsOnRandomData)
{
    // seed 4: two employees share an internal number (the binding then runs as statements)
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        RatingDataSpec data;
        data.seed = seed;
        data.calls = 1500;
        data.codes = 250;
        compareOn(data);
        // the data really covers what matters
        EXPECT_GT(db().SelectInt(QStringLiteral("select count(*) from ats_phone where id_mask=0")), 0);
        EXPECT_GT(db().SelectInt(QStringLiteral("select count(*) from ats_phone where isHolyday=1 and ring_money>0")),
                  0);
        EXPECT_GT(db().SelectInt(QStringLiteral("select count(*) from ats_phone where trim(IncomingMark)<>\"\"")), 0);
        EXPECT_GT(db().SelectInt(QStringLiteral("select count(*) from ats_phone where owner_ext=0")), 0);
        EXPECT_GT(db().SelectInt(QStringLiteral("select count(*) from ats_phone where year(DTarification)>0 and "
                                                "Direction=\"\"")),
                  0);
        EXPECT_GT(db().SelectInt(QStringLiteral("select count(*) from ats_phone where year(DTarification)=0")), 0);
    }
}

// More codes than one price statement of the fast path names: statements end at the
// limit and a code comes back in the next one.
TEST_F(BothPaths, GiveTheSameCallsWhenTheCodesOutnumberOneStatement)
{
    tuning.codesKept = 3;
    tuning.priceBatch = 7;
    for (unsigned seed : {5u, 8u}) {
        RatingDataSpec data;
        data.seed = seed;
        data.calls = 300;
        data.codes = 10;
        compareOn(data);
        // calls of many codes, each code in several batches, mobile and not
        EXPECT_GE(db().SelectInt(QStringLiteral("select count(distinct Direction, isMobile) from ats_phone where "
                                                "year(DTarification)>0 and Direction<>\"\"")),
                  5);
        EXPECT_GT(db().SelectInt(QStringLiteral("select count(*) from ats_phone where isMobile=1")), 0) << seed;
    }
}

} // namespace rating
