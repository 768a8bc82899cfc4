// The batched import and rating give the same ats_phone as the statement-by-statement
// path, column by column, on random data; the import that binds only new calls and those
// a change of the directory concerns gives the same calls as one that binds every call.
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

// A change between two imports: statements on the directory (or the calls, as the
// directory window does), raw calls added, and perhaps a rating of one organisation
// over part of the period.
struct DirectoryChange {
    const char *name;
    QStringList statements;
    // the import of every call changes calls imported before
    bool changesOldCalls;
    int newCalls = 50;
    // changes before the import that comes before the change
    QStringList earlier = {};
    // then a rating of one organisation over part of the period: 1 batched, 2 by statements
    int rate = 0;
    // the second import binds only some calls (else it may go over every one)
    bool onlySome = true;
};

const DirectoryChange kDirectoryChanges[] = {
    {"new calls only", {}, false, 200},
    {"nothing new", {}, false, 0},
    // 155 has calls but no employee; 105 keeps its calls and loses its employee
    {"an employee's extension moved", {QStringLiteral("update ats_people set ext=155 where ext=105")}, true},
    {"an employee's organisation, department and room changed",
     {QStringLiteral("update ats_people set org=3, departm=0, id_room=id_room+1 where ext in (110, 111, 112)")},
     true},
    {"a department renamed", {QStringLiteral("update ats_departm set name=\"Новый отдел\" where id_dep=2")}, false},
    {"a line's plan and number changed",
     {QStringLiteral("update ats_num_conversion set tarPlan=2, n_number=\"7654321\" where n_line=\"3\"")},
     false},
    // its employees moved before: only the calls that still hold it tell what changed
    {"a division deleted",
     {QStringLiteral("delete from ats_division where id_div=2")},
     true,
     50,
     {QStringLiteral("update ats_people set division=1 where division=2")}},
    {"an organisation deleted",
     {QStringLiteral("delete from ats_org where id=1")},
     true,
     0,
     {QStringLiteral("update ats_people set org=2 where org=1")}},
    // as the directory window deletes a position: its calls lose it at once
    {"a position deleted with its calls",
     {QStringLiteral("delete from ats_doljnost where idDolj=3"),
      QStringLiteral("update ats_phone set doljnost=0 where doljnost=3")},
     true,
     50,
     {QStringLiteral("update ats_people set doljnost=1 where ext%2=0 and doljnost=3")}},
    {"a deleted division made again",
     {QStringLiteral("insert into ats_division (id_div, name) values (4, \"v4\")")},
     false},
    {"an employee removed and another added",
     {QStringLiteral("delete from ats_people where ext=120"),
      QStringLiteral("insert into ats_people (name, ext, org, departm, division, doljnost, id_room) values "
                     "(\"Новый\", 158, 2, 2, 2, 2, 3)")},
     true},
    // the rating clears deleted references and binds the calls of its period
    {"a division deleted, then one organisation rated",
     {QStringLiteral("delete from ats_division where id_div=1")},
     true,
     50,
     {},
     1,
     false},
    // the calls the statements wrote are not known: the import binds every call
    {"a division deleted, then one organisation rated by statements",
     {QStringLiteral("delete from ats_division where id_div=1")},
     true,
     50,
     {},
     2,
     false},
};

class IncrementalBinding : public DatabaseSuite {
protected:
    // what an import reads and writes, saved to start two imports from one state
    const QStringList kTables = {QStringLiteral("ats_phone"),      QStringLiteral("ats_cdr"),
                                 QStringLiteral("ats_people"),     QStringLiteral("ats_org"),
                                 QStringLiteral("ats_departm"),    QStringLiteral("ats_division"),
                                 QStringLiteral("ats_doljnost"),   QStringLiteral("ats_num_conversion"),
                                 QStringLiteral("ats_bind_state"), QStringLiteral("ats_bind_people"),
                                 QStringLiteral("ats_bind_refs"),  QStringLiteral("ats_bind_pending")};

    void save()
    {
        for (const QString &t : kTables) {
            db().ExecSql(QStringLiteral("drop table if exists keep_") + t);
            db().ExecSql(QStringLiteral("create table keep_") + t + QStringLiteral(" like ") + t);
            db().ExecSql(QStringLiteral("insert into keep_") + t + QStringLiteral(" select * from ") + t);
        }
    }
    void restore()
    {
        for (const QString &t : kTables) {
            db().ExecSql(QStringLiteral("delete from ") + t);
            db().ExecSql(QStringLiteral("insert into ") + t + QStringLiteral(" select * from keep_") + t);
        }
        db().ExecSql(QStringLiteral("alter table ats_phone auto_increment=1"));
    }
    ImportResult import(bool fast)
    {
        ImportOptions options;
        options.fast = fast;
        options.alowConvLines = true;
        const ImportResult result = RunImport(db(), options);
        EXPECT_FALSE(result.failed);
        EXPECT_FALSE(result.bindingFailed) << result.error.toStdString();
        return result;
    }
};

TEST_F(IncrementalBinding, GivesTheCallsOfBindingEveryCallAfterEachChange)
{
    for (const DirectoryChange &change : kDirectoryChanges) {
        SCOPED_TRACE(change.name);
        RatingDataSpec data;
        data.seed = 21;
        data.calls = 1500;
        data.codes = 100;
        for (const char *t :
             {"ats_phone", "ats_cdr", "ats_bind_state", "ats_bind_people", "ats_bind_refs", "ats_bind_pending"})
            db().ExecSql(QStringLiteral("delete from ") + QLatin1String(t));
        RatingDataGenerator generator(data);
        generator.makeDirectory(db());
        generator.makeCalls(db(), data.calls);
        EXPECT_FALSE(import(true).everyCallWhy.isEmpty()); // the first import binds every call
        for (const QString &sql : change.earlier)
            db().ExecSql(sql);
        generator.makeCalls(db(), 20);
        EXPECT_EQ(import(true).everyCallWhy, QString()); // and the next only the new ones

        for (const QString &sql : change.statements)
            db().ExecSql(sql);
        if (change.rate != 0) {
            RatingOptions one;
            one.fast = change.rate == 1;
            one.orgKey = QStringLiteral("2");
            one.from = data.first.addDays(10);
            one.to = data.first.addDays(20);
            RunRating(db(), UserRight::Administrator, one);
        }
        generator.makeCalls(db(), change.newCalls);
        save();
        const qint64 imported = db().SelectInt(QStringLiteral("select max(id_phone) from ats_phone"));
        const QStringList before = PhoneRows(db(), QStringLiteral("where id_phone<=") + QString::number(imported));

        restore();
        const ImportResult some = import(true);
        const QStringList incremental = PhoneRows(db());
        if (change.onlySome) {
            EXPECT_EQ(some.everyCallWhy, QString());
            EXPECT_LT(some.bound, data.calls / 2);
        }
        EXPECT_EQ(some.inserted, change.newCalls);
        if (change.rate == 2) {
            EXPECT_EQ(some.everyCallWhy, QStringLiteral("тарификация привязала звонки командами"));
        }

        restore();
        ForgetImportBinding(db());
        EXPECT_FALSE(import(true).everyCallWhy.isEmpty());
        const QStringList every = PhoneRows(db());

        restore();
        import(false); // the statements themselves
        const QStringList statements = PhoneRows(db());

        ASSERT_EQ(incremental.size(), every.size());
        ASSERT_EQ(incremental.size(), statements.size());
        int differences = 0;
        for (qsizetype i = 0; i < incremental.size() && differences < 5; ++i) {
            if (incremental[i] != every[i] || incremental[i] != statements[i]) {
                ++differences;
                ADD_FAILURE() << "row " << i << "\nincremental: " << incremental[i].toStdString()
                              << "\nevery call:  " << every[i].toStdString()
                              << "\nstatements:  " << statements[i].toStdString();
            }
        }
        // the case reaches what it is about: binding every call changes calls imported before, or none
        EXPECT_EQ(PhoneRows(db(), QStringLiteral("where id_phone<=") + QString::number(imported)) != before,
                  change.changesOldCalls);
    }
    for (const QString &t : kTables)
        db().ExecSql(QStringLiteral("drop table if exists keep_") + t);
}

} // namespace rating
