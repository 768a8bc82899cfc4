// The three schema upgrade sequences on databases that lack one object each.
#include "shared/core/apperror.h"
#include "shared/core/schema.h"
#include "support/testdb.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

// Picks the upgrade function that run() calls.
enum class Sequence { Start, Collector, Repair };

// The result goes into test names as well as failure messages, so it has to stay within letters,
// digits and underscores.
const char *sequenceName(Sequence s)
{
    switch (s) {
    case Sequence::Start:
        return "Start";
    case Sequence::Collector:
        return "Collector";
    case Sequence::Repair:
        return "Repair";
    }
    // Reached just for a value outside the enumerators; the switch has no default, so a compiler
    // can warn about a new enumerator left out.
    return "";
}

// One object the upgrades restore: how to take it away and how to see it is back.
struct Missing {
    // First half of the generated test name, so it must be unique in kMissing and made of letters,
    // digits and underscores.
    const char *name;
    // Run as it stands before the upgrade. For DoubleColumn and WideColumn it leaves the column in
    // place with a smaller type instead of removing it.
    const char *drop;
    // Selects the check in present(). Index asks for the column and an index on it, NamedIndex for
    // the index alone, and the last two compare the column's type.
    enum class Kind { Table, Column, Index, NamedIndex, DoubleColumn, WideColumn } kind;
    const char *table;
    const char *column; // the index name for NamedIndex
    // Each entry becomes one test case. A sequence that is not listed is simply not tried against
    // this object; no test expects it to leave the object missing.
    std::vector<Sequence> restoredBy;
};

const Missing kMissing[] = {
    {"room", "drop table room", Missing::Kind::Table, "room", "", {Sequence::Start, Sequence::Repair}},
    {"people_id_room",
     "alter table ats_people drop column id_room",
     Missing::Kind::Column,
     "ats_people",
     "id_room",
     {Sequence::Start, Sequence::Repair}},
    {"people_id_room_index",
     "alter table ats_people drop index id_room",
     Missing::Kind::Index,
     "ats_people",
     "id_room",
     {Sequence::Repair}},
    {"template_disa_sec",
     "alter table ats_template drop column disa_sec",
     Missing::Kind::Column,
     "ats_template",
     "disa_sec",
     {Sequence::Start, Sequence::Collector, Sequence::Repair}},
    {"template_clip",
     "alter table ats_template drop column clip",
     Missing::Kind::Column,
     "ats_template",
     "clip",
     {Sequence::Start, Sequence::Collector, Sequence::Repair}},
    {"cdr_disa_sec",
     "alter table ats_cdr drop column disa_sec",
     Missing::Kind::Column,
     "ats_cdr",
     "disa_sec",
     {Sequence::Collector, Sequence::Repair}},
    {"phone_disa_sec",
     "alter table ats_phone drop column disa_sec",
     Missing::Kind::Column,
     "ats_phone",
     "disa_sec",
     {Sequence::Start, Sequence::Collector, Sequence::Repair}},
    {"phone_id_room",
     "alter table ats_phone drop column id_room",
     Missing::Kind::Index,
     "ats_phone",
     "id_room",
     {Sequence::Start, Sequence::Repair}},
    {"phone_id_room_index",
     "alter table ats_phone drop index id_room",
     Missing::Kind::Index,
     "ats_phone",
     "id_room",
     {Sequence::Start, Sequence::Repair}},
    {"phone_call_list_index",
     "alter table ats_phone drop index call_list",
     Missing::Kind::NamedIndex,
     "ats_phone",
     "call_list",
     {Sequence::Start, Sequence::Repair}},
    {"phone_line_orig",
     "alter table ats_phone drop column Line_Numb_orig",
     Missing::Kind::Column,
     "ats_phone",
     "Line_Numb_orig",
     {Sequence::Start, Sequence::Repair}},
    {"phone_money_tarif",
     "alter table ats_phone drop column moneyTarif",
     Missing::Kind::Column,
     "ats_phone",
     "moneyTarif",
     {Sequence::Start, Sequence::Repair}},
    {"mask_formula",
     "alter table phonemask drop column formula",
     Missing::Kind::Column,
     "phonemask",
     "formula",
     {Sequence::Start, Sequence::Repair}},
    {"mask_id_zone",
     "alter table phonemask drop column id_zone",
     Missing::Kind::Column,
     "phonemask",
     "id_zone",
     {Sequence::Repair}},
    {"mask_cost_day_float",
     "alter table phonemask modify costDay float",
     Missing::Kind::DoubleColumn,
     "phonemask",
     "costDay",
     {Sequence::Repair}},
    {"mask_cost_night_float",
     "alter table phonemask modify costNight float",
     Missing::Kind::DoubleColumn,
     "phonemask",
     "costNight",
     {Sequence::Repair}},
    {"cdr_call_once",
     "alter table ats_cdr drop index call_once",
     Missing::Kind::NamedIndex,
     "ats_cdr",
     "call_once",
     {Sequence::Start, Sequence::Collector, Sequence::Repair}},
    {"template_incoming_marks",
     "alter table ats_template drop column IncomingMarks",
     Missing::Kind::Column,
     "ats_template",
     "IncomingMarks",
     {Sequence::Start, Sequence::Collector, Sequence::Repair}},
    {"template_time_is_end",
     "alter table ats_template drop column TimeIsEnd",
     Missing::Kind::Column,
     "ats_template",
     "TimeIsEnd",
     {Sequence::Start, Sequence::Collector, Sequence::Repair}},
    {"template_record_kind",
     "alter table ats_template drop column RecordKind",
     Missing::Kind::Column,
     "ats_template",
     "RecordKind",
     {Sequence::Start, Sequence::Collector, Sequence::Repair}},
    {"template_internal_digits",
     "alter table ats_template drop column InternalDigits",
     Missing::Kind::Column,
     "ats_template",
     "InternalDigits",
     {Sequence::Start, Sequence::Collector, Sequence::Repair}},
    {"cdr_printed_extension",
     "alter table ats_cdr drop column IntNumbText",
     Missing::Kind::Column,
     "ats_cdr",
     "IntNumbText",
     {Sequence::Start, Sequence::Collector, Sequence::Repair}},
    {"cdr_ddi_number",
     "alter table ats_cdr drop column DdiNumb",
     Missing::Kind::Column,
     "ats_cdr",
     "DdiNumb",
     {Sequence::Start, Sequence::Collector, Sequence::Repair}},
    {"import_lease",
     "drop table ats_import_lease",
     Missing::Kind::Table,
     "ats_import_lease",
     "",
     {Sequence::Start, Sequence::Repair}},
    {"phone_ext_index",
     "alter table ats_phone drop index IntNumb",
     Missing::Kind::NamedIndex,
     "ats_phone",
     "IntNumb",
     {Sequence::Start, Sequence::Repair}},
    {"phone_org_and_position_indexes",
     "alter table ats_phone drop index org, drop index doljnost",
     Missing::Kind::NamedIndex,
     "ats_phone",
     "doljnost",
     {Sequence::Start, Sequence::Repair}},
    {"binding_state",
     "drop table ats_bind_state",
     Missing::Kind::Table,
     "ats_bind_state",
     "",
     {Sequence::Start, Sequence::Repair}},
    {"binding_directory",
     "drop table ats_bind_people, ats_bind_refs, ats_bind_pending",
     Missing::Kind::Table,
     "ats_bind_pending",
     "",
     {Sequence::Start, Sequence::Repair}},
    {"people_pwd_narrow",
     "alter table ats_people modify pwd varchar(20) not null default ''",
     Missing::Kind::WideColumn,
     "ats_people",
     "pwd",
     {Sequence::Start, Sequence::Repair}},
};

// One run of the parameterized test: a single missing object and a single sequence that should
// restore it.
struct UpgradeCase {
    // Points into kMissing, which has static storage and so outlives the test parameters.
    const Missing *missing;
    Sequence sequence;
};

// Expands kMissing into one case per object and listed sequence: template_clip gives three cases,
// room two and mask_id_zone one.
std::vector<UpgradeCase> allCases()
{
    std::vector<UpgradeCase> out;
    for (const Missing &m : kMissing)
        for (Sequence s : m.restoredBy)
            out.push_back({&m, s});
    return out;
}

} // namespace

// Common ground for the schema tests: run() hides how the three sequences report failure, while
// tableDefinitions() and present() look at the database from outside the upgrade code. The tests
// change real tables, so each one has to leave a complete schema behind.
class SchemaUpgrade : public DatabaseSuite {
protected:
    // Start and Collector report failure by their result, Repair by throwing AppError. For Repair
    // a true result therefore means just that it returned, and a caller expecting failure must
    // catch the exception.
    static bool run(Sequence s)
    {
        switch (s) {
        case Sequence::Start:
            return schema::UpgradeAtStart(db());
        case Sequence::Collector:
            return schema::UpgradeCollector(db());
        case Sequence::Repair:
            schema::UpgradeRepair(db());
            return true;
        }
        return false;
    }

    // Joins the "show create table" text of all tables into one snapshot, so a single comparison
    // covers columns, types, defaults, indexes and engines. The text can also carry a table's
    // AUTO_INCREMENT counter, so inserting rows between two snapshots may make them differ.
    static QString tableDefinitions()
    {
        QString all;
        QSqlQuery tables = db().newQuery();
        db().OpenSql(tables, QStringLiteral("show tables"), true);
        // The names are read to the end before the next queries start, so no other statement runs
        // halfway through the list.
        QStringList names;
        while (tables.next())
            names << tables.value(0).toString();
        for (const QString &t : names) {
            QSqlQuery q = db().newQuery();
            db().OpenSql(q, QStringLiteral("show create table ") + t, true);
            // Column 0 repeats the table name; column 1 holds the create statement.
            if (q.next())
                all += q.value(1).toString() + QLatin1Char('\n');
        }
        return all;
    }

    // Returns the Type column of "show fields", or an empty string if the column does not exist,
    // which equals neither type that present() expects. The name is used as a LIKE pattern, where
    // _ and % are wildcards; costDay, costNight and pwd contain neither.
    static QString columnType(const char *table, const char *column)
    {
        QSqlQuery q = db().newQuery();
        db().OpenSql(q,
                     QStringLiteral("show fields from %1 like \"%2\"").arg(QLatin1String(table), QLatin1String(column)),
                     true);
        return q.next() ? q.value(1).toString() : QString();
    }

    // Asked before the upgrade, where it must be false, and again after it, where it must be true.
    // A new kind needs a check that gives both answers.
    static bool present(const Missing &m)
    {
        const QString table = QLatin1String(m.table), column = QLatin1String(m.column);
        switch (m.kind) {
        case Missing::Kind::Table:
            return db().TableExists(table);
        case Missing::Kind::Column:
            return db().ColumnExists(table, column);
        case Missing::Kind::Index:
            return db().ColumnExists(table, column) && db().IndexExists(table, column);
        case Missing::Kind::NamedIndex:
            return db().IndexExists(table, column);
        // The drop statement leaves the type "float" here, so the check fails until the upgrade
        // widens the column.
        case Missing::Kind::DoubleColumn:
            return columnType(m.table, m.column) == QLatin1String("double");
        case Missing::Kind::WideColumn:
            return columnType(m.table, m.column) == QLatin1String("varchar(255)");
        }
        return false;
    }
};

class SchemaUpgradeRestores : public SchemaUpgrade, public ::testing::WithParamInterface<UpgradeCase> {};

// Takes one object away, upgrades, and upgrades again. The second run finds nothing missing and
// must leave the definitions exactly as the first one left them.
TEST_P(SchemaUpgradeRestores, TheMissingObjectTwiceInARow)
{
    const UpgradeCase &c = GetParam();
    db().ExecSql(QString::fromUtf8(c.missing->drop));
    // Without this a drop statement that misses what present() looks at would let the test pass
    // with no upgrade work done.
    ASSERT_FALSE(present(*c.missing));
    EXPECT_TRUE(run(c.sequence));
    EXPECT_TRUE(present(*c.missing));
    const QString after = tableDefinitions();
    EXPECT_TRUE(run(c.sequence));
    EXPECT_EQ(tableDefinitions(), after);
    // Catches an error that was logged although the sequence still returned true.
    EXPECT_TRUE(tdb().logLines().isEmpty()) << tdb().logLines().join(QLatin1Char('\n')).toStdString();
}

// Names the cases by object and sequence, for example room_Start, so that one of them can be run
// by a filter.
INSTANTIATE_TEST_SUITE_P(Objects, SchemaUpgradeRestores, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<UpgradeCase> &info) {
                             return std::string(info.param.missing->name) + "_" + sequenceName(info.param.sequence);
                         });

// Runs the sequences one after another on the same complete database and compares each result with
// the first snapshot, so a change made by any of them shows under its own name.
TEST_F(SchemaUpgrade, CompleteDatabaseIsLeftAsItIs)
{
    const QString before = tableDefinitions();
    for (Sequence s : {Sequence::Start, Sequence::Collector, Sequence::Repair}) {
        EXPECT_TRUE(run(s)) << sequenceName(s);
        EXPECT_EQ(tableDefinitions(), before) << sequenceName(s);
    }
    // Definitions do not show rows: this makes sure that the default room was not inserted a
    // second time.
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from room")), 1);
    EXPECT_TRUE(tdb().logLines().isEmpty());
}

TEST_F(SchemaUpgrade, NewRoomTableHasTheReceptionRow)
{
    db().ExecSql(QStringLiteral("drop table room"));
    ASSERT_TRUE(run(Sequence::Start));
    EXPECT_EQ(db().SelectColumnList(QStringLiteral("select name from room"), QStringLiteral("name")),
              QStringLiteral("Приёмная"));
}

// The row is read as one text: id 1, an empty holder and an expiry already past give "1//1". In
// MySQL concat returns null if any part is null, so the match also shows that all three columns
// are filled.
TEST_F(SchemaUpgrade, NewImportLeaseTableHasItsFreeRow)
{
    db().ExecSql(QStringLiteral("drop table ats_import_lease"));
    ASSERT_TRUE(run(Sequence::Start));
    EXPECT_EQ(
        db().SelectText(QStringLiteral("select concat(id, '/', holder, '/', expires<now()) from ats_import_lease")),
        QStringLiteral("1//1"));
}

// The two codes go in before the column is dropped, so they are existing rows when the upgrade
// adds it again, and both must receive the formula.
TEST_F(SchemaUpgrade, ExistingCodesGetTheDefaultFormula)
{
    db().ExecSql(QStringLiteral("insert into phonemask (tarPlan, mask) values (1, \"8017\"), (1, \"8029\")"));
    db().ExecSql(QStringLiteral("alter table phonemask drop column formula"));
    ASSERT_TRUE(run(Sequence::Start));
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from phonemask where formula="
                                            "\"((Cena/60)*sec+(cenaMestn/60)*sec+(Cena/2))*1.2\"")),
              2);
    // Leaves phonemask empty, since a later count by formula would include these rows.
    db().ExecSql(QStringLiteral("delete from phonemask"));
}

// Makes all three sequences fail on the same broken database, then repairs it and checks that the
// upgrade can finish.
TEST_F(SchemaUpgrade, FirstFailureEndsEachSequence)
{
    // ats_people and ats_template gone: the column tests on them fail; the later
    // step for ats_phone.disa_sec must not run.
    db().ExecSql(QStringLiteral("alter table ats_phone drop column disa_sec"));
    db().ExecSql(QStringLiteral("rename table ats_people to people_away, ats_template to template_away"));

    EXPECT_FALSE(run(Sequence::Start));
    QStringList lines = tdb().logLines();
    // One line means that the sequence stopped at its first error; going on would have logged
    // more.
    ASSERT_EQ(lines.size(), 1);
    // The line starts with date and time as dd.mm.yyyy hh:mm:ss, then the error number, and
    // further on names the table that could not be tested.
    EXPECT_TRUE(lines[0].contains(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d, "
                                                                    "Ошибка № 433329 .*ats_people"))))
        << lines[0].toStdString();

    // Emptied so that the next count covers the lines of the Collector run alone.
    tdb().clearLog();
    EXPECT_FALSE(run(Sequence::Collector));
    lines = tdb().logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(", Ошибка № 488-500 "))) << lines[0].toStdString();

    try {
        run(Sequence::Repair);
        // Reached just when nothing was thrown, which is the failure here.
        ADD_FAILURE() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ошибка № 345456 "))) << e.what();
    }
    // Still absent after all three runs, so none of them went past its failed step.
    EXPECT_FALSE(db().ColumnExists(QStringLiteral("ats_phone"), QStringLiteral("disa_sec")));

    // The names must be back before Start runs again. That run then restores disa_sec, which also
    // leaves the schema complete for the tests that follow.
    db().ExecSql(QStringLiteral("rename table people_away to ats_people, template_away to ats_template"));
    tdb().clearLog();
    EXPECT_TRUE(run(Sequence::Start));
    EXPECT_TRUE(db().ColumnExists(QStringLiteral("ats_phone"), QStringLiteral("disa_sec")));
}

TEST_F(SchemaUpgrade, EveryTableIsInnoDbWithAPrimaryKey)
{
    // A cluster replicates InnoDB tables only, and a table without a primary key badly.
    // What the upgrades create is InnoDB also where the server's default engine is another.
    db().ExecSql(QStringLiteral("set session default_storage_engine=MyISAM"));
    // Both tables are dropped while MyISAM is the default, so the repair has to create them and
    // name the engine itself.
    db().ExecSql(QStringLiteral("drop table room"));
    db().ExecSql(QStringLiteral("drop table ats_import_lease"));
    schema::UpgradeRepair(db());
    // Set back before the checks, because the setting belongs to the connection and would affect
    // tables created later.
    db().ExecSql(QStringLiteral("set session default_storage_engine=InnoDB"));

    QSqlQuery q = db().newQuery();
    // The left join keeps tables that have no primary key, with a null constraint name, which the
    // loop reports. Views are filtered out because they have no engine of their own.
    db().OpenSql(q,
                 QStringLiteral("select t.table_name, t.engine, c.constraint_name from information_schema.tables t "
                                "left join information_schema.table_constraints c on c.table_schema=t.table_schema "
                                "and c.table_name=t.table_name and c.constraint_type=\"PRIMARY KEY\" "
                                "where t.table_schema=database() and t.table_type=\"BASE TABLE\" order by 1"),
                 true);
    // Faults are collected rather than asserted one by one, so a failure lists all offending
    // tables at once.
    QStringList tables, faults;
    while (q.next()) {
        const QString table = q.value(0).toString();
        tables << table;
        if (q.value(1).toString() != QLatin1String("InnoDB"))
            faults << table + QStringLiteral(": engine ") + q.value(1).toString();
        if (q.value(2).isNull())
            faults << table + QStringLiteral(": no primary key");
    }
    // An empty list would have no faults either, so three known tables must be in it. Case is
    // ignored because servers differ in how they store table names.
    EXPECT_TRUE(tables.contains(QStringLiteral("ats_cdr"), Qt::CaseInsensitive)) << tables.join(u' ').toStdString();
    EXPECT_TRUE(tables.contains(QStringLiteral("room"), Qt::CaseInsensitive)) << tables.join(u' ').toStdString();
    EXPECT_TRUE(tables.contains(QStringLiteral("ats_import_lease"), Qt::CaseInsensitive))
        << tables.join(u' ').toStdString();
    EXPECT_EQ(faults, QStringList()) << tables.join(u' ').toStdString();
}

// Adding a unique key to a table with repeated calls requires the upgrade to choose one row of
// each call first. The test fixes that choice: an imported row wins, otherwise the lowest id.
TEST_F(SchemaUpgrade, CallOnceKeyKeepsTheImportedRowOfEachCall)
{
    db().ExecSql(QStringLiteral("delete from ats_cdr"));
    db().ExecSql(QStringLiteral("delete from ats_phone"));
    // The key has to go before the inserts, or it would refuse the repeated rows.
    db().ExecSql(QStringLiteral("alter table ats_cdr drop index call_once"));
    // rows stored twice or three times before the key, each (id, time, ext, seconds, number)
    struct Row {
        int id;
        const char *number;
        int seconds;
        // Such a row gets an ats_phone row that refers to it by id_ats_cdr.
        bool imported;
        bool kept;
    };
    // Row 2 beats row 1 because it is imported. Rows 4 to 6 have no imported row, so 4 stays; the
    // trailing spaces in 6 do not make another number. Row 7 differs by one second and is a call
    // of its own. Of 8 and 9, both imported, the lower id stays. That leaves 2, 4, 7, 8 and 10.
    const Row rows[] = {
        {1, "5551234", 60, false, false}, {2, "5551234", 60, true, true}, {3, "5551234", 60, false, false},
        {4, "777", 30, false, true},      {5, "777", 30, false, false},   {6, "777  ", 30, false, false},
        {7, "777", 31, false, true},      {8, "888", 30, true, true},     {9, "888", 30, true, false},
        {10, "999", 30, false, true},
    };
    for (const Row &r : rows) {
        // Time and extension are the same in all rows, so just seconds and number tell the calls
        // apart.
        db().ExecSql(QStringLiteral("insert into ats_cdr (id_cdr, ats_DateTime, IntNumb, secFromATS, CallNumb) values "
                                    "(%1, \"2026-12-14 10:00:00\", 101, %2, \"%3\")")
                         .arg(r.id)
                         .arg(r.seconds)
                         .arg(QLatin1String(r.number)));
        // Done for rows 2, 8 and 9, which is where the count of 3 below comes from.
        if (r.imported)
            db().ExecSql(QStringLiteral("insert into ats_phone (id_ats_cdr) values (%1)").arg(r.id));
    }
    ASSERT_TRUE(schema::UpgradeAtStart(db())) << tdb().logLines().join(u'\n').toStdString();
    EXPECT_TRUE(db().IndexExists(QStringLiteral("ats_cdr"), QStringLiteral("call_once")));
    QStringList kept, expected;
    for (const Row &r : rows)
        if (r.kept)
            expected << QString::number(r.id);
    QSqlQuery q = db().newQuery();
    db().OpenSql(q, QStringLiteral("select id_cdr from ats_cdr order by id_cdr"), true);
    while (q.next())
        kept << q.value(0).toString();
    EXPECT_EQ(kept, expected);
    // the imported calls are left as they are
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_phone")), 3);
    // The same call as row 2: the restored key refuses it, and the function answers false instead
    // of raising an error.
    EXPECT_FALSE(db().InsertUnlessDuplicate(
        QStringLiteral("insert into ats_cdr (ats_DateTime, IntNumb, secFromATS, CallNumb) values (\"2026-12-14 "
                       "10:00:00\", 101, 60, \"5551234\")")));
    db().ExecSql(QStringLiteral("delete from ats_cdr"));
    db().ExecSql(QStringLiteral("delete from ats_phone"));
}

// A database of an older version keeps the template positions in varchar(5), which cuts
// "106,10" to "106,1"; its one-row-per-call key lacks the direction. Every sequence widens
// the columns (the texts stay as they were), adds the template's new columns with their
// defaults and makes the key again with the direction.
TEST_F(SchemaUpgrade, OldTemplatePositionsAreWidenedAndTheKeyGetsTheDirection)
{
    static const char *const positions[] = {"ats_Date",  "ats_Time",     "IntNumb",   "LineNumb",
                                            "CallNumb",  "IncomingMark", "SpeakTime", "accountCode",
                                            "ats_money", "disa_sec",     "clip"};
    for (Sequence s : {Sequence::Start, Sequence::Collector, Sequence::Repair}) {
        SCOPED_TRACE(sequenceName(s));
        db().ExecSql(QStringLiteral("delete from ats_template"));
        db().ExecSql(QStringLiteral("delete from ats_cdr"));
        for (const char *column : positions)
            db().ExecSql(QStringLiteral("alter table ats_template modify %1 varchar(5) not null default \"0,0\"")
                             .arg(QLatin1String(column)));
        for (const char *column :
             {"IncomingMarks", "OutgoingMarks", "DdiMarks", "DateFormat", "MinLineLength", "TimeIsEnd"})
            db().ExecSql(QStringLiteral("alter table ats_template drop column %1").arg(QLatin1String(column)));
        db().ExecSql(QStringLiteral("alter table ats_cdr drop index call_once, add unique key call_once "
                                    "(ats_DateTime, IntNumb, secFromATS, CallNumb)"));
        db().ExecSql(QStringLiteral(
            "insert into ats_template (id, ats_name, ats_Date, ats_Time, IntNumb, LineNumb, CallNumb, IncomingMark, "
            "SpeakTime, accountCode, ats_money, trimSec, current, disa_sec, clip) values (5, \"Old\", \"1,8\", "
            "\"10,5\", \"20,3\", \"24,2\", \"27,18\", \"28,1\", \"58,8\", \"0,0\", \"0,0\", 5, 1, \"0,0\", \"0,0\")"));
        // an old key: two rows of one call in both directions cannot be kept apart
        EXPECT_TRUE(db().InsertUnlessDuplicate(
            QStringLiteral("insert into ats_cdr (ats_DateTime, IntNumb, secFromATS, CallNumb, IncomingMark) values "
                           "(\"2026-12-14 10:00:00\", 101, 60, \"5551234\", \"\")")));
        ASSERT_EQ(columnType("ats_template", "accountCode"), QStringLiteral("varchar(5)"));

        ASSERT_TRUE(run(s)) << tdb().logLines().join(u'\n').toStdString();
        for (const char *column : positions)
            EXPECT_EQ(columnType("ats_template", column), QStringLiteral("varchar(10)")) << column;
        EXPECT_EQ(db().SelectText(QStringLiteral("select concat_ws('|', ats_Date, ats_Time, IntNumb, CallNumb, "
                                                 "SpeakTime, trimSec, IncomingMarks, OutgoingMarks, DdiMarks, "
                                                 "DateFormat, MinLineLength, TimeIsEnd) from ats_template where id=5")),
                  QStringLiteral("1,8|10,5|20,3|27,18|58,8|5||||-1|60|0"));
        // a position of three digits on both sides is kept whole now
        db().ExecSql(QStringLiteral("update ats_template set accountCode=\"106,10\", CallNumb=\"999,999\" where id=5"));
        EXPECT_EQ(db().SelectText(QStringLiteral("select concat(accountCode, '/', CallNumb) from ats_template")),
                  QStringLiteral("106,10/999,999"));
        // the key tells the directions apart, and still refuses the same call twice
        EXPECT_TRUE(db().InsertUnlessDuplicate(
            QStringLiteral("insert into ats_cdr (ats_DateTime, IntNumb, secFromATS, CallNumb, IncomingMark) values "
                           "(\"2026-12-14 10:00:00\", 101, 60, \"5551234\", \"I\")")));
        EXPECT_FALSE(db().InsertUnlessDuplicate(
            QStringLiteral("insert into ats_cdr (ats_DateTime, IntNumb, secFromATS, CallNumb, IncomingMark) values "
                           "(\"2026-12-14 10:00:00\", 101, 60, \"5551234\", \"I\")")));
        EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_cdr")), 2);
        EXPECT_TRUE(tdb().logLines().isEmpty());
    }
    db().ExecSql(QStringLiteral("delete from ats_template"));
    db().ExecSql(QStringLiteral("delete from ats_cdr"));
}
