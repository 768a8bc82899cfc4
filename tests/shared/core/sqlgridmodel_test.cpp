// Reading a grid's query by key against the real server: the rows at every position,
// far ones first, are the rows the plain query gives there; queries that cannot be read
// by key fall back to offset windows; rows changed after opening; footer sums kept
// until the query is opened again. (A refresh that keeps the row: gridreopen_test.cpp.)
#include "gridkeys.h"
#include "shared/core/sqlgridmodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// After the query come the key asked for and the key the model should settle on. An empty second
// key means reading by offset, as for text_key_refused, where the requested column is not
// accepted. Ties cases also name the sort column and tell whether it descends. In
// key_repeats_after_join one k.id joins several groups, so id cannot identify a row.
const KeyCase kCases[] = {
    {"no_order", "select * from key_t", "", "id", Compare::SameRows},
    {"unique_order_desc", "select id, name, amount from key_t order by amount desc", "", "id", Compare::Exact},
    {"ties_ascending", "select * from key_t order by grp", "", "id", Compare::Ties, "grp", false},
    {"ties_descending", "select * from key_t order by grp desc;", "", "id", Compare::Ties, "grp", true},
    {"join_two_terms", "select k.*, g.title from key_t k left join grp_t g on g.id = k.grp order by title desc, amount",
     "", "id", Compare::Exact},
    {"join_ties_condition",
     "select k.*, g.title from key_t k left join grp_t g on g.id = k.grp where k.amount > 100\n-- no cheap ones\n"
     "order by title -- by group name\n",
     "", "id", Compare::Ties, "title", false},
    {"named_key", "select code, grp, name, amount from key_t order by grp, name", "code", "code", Compare::Exact},
    {"no_key_column", "select name, amount from key_t order by amount", "", "", Compare::Exact},
    {"text_key_refused", "select name, amount from key_t order by amount", "name", "", Compare::Exact},
    {"top_level_limit", "select * from key_t order by id limit 100, 2000", "", "", Compare::Exact},
    {"order_by_position", "select amount, id, name from key_t order by 1 desc", "", "", Compare::Exact},
    {"order_names_no_result_column", "select k.id, k.name from key_t k order by k.amount", "", "", Compare::Exact},
    {"key_repeats_after_join",
     "select k.id, g.id gid, k.name from key_t k join grp_t g on g.id <= k.grp order by name, gid, k.id", "", "",
     Compare::Exact},
};

} // namespace

// Opens the model and the plain query on the same data and compares them as strictly as the
// query's ordering allows.
TEST_P(GridKeys, RowsAtFarPositionsAreThePlainQueryRows)
{
    const KeyCase &c = GetParam();
    const QString sql = QString::fromUtf8(c.sql);
    SqlGridModel m(db());
    // Small blocks make the model fetch the result in several pieces; with more than 100 rows at
    // least two are needed.
    m.setBlockSize(64);
    m.setKeyField(QString::fromUtf8(c.wantedKey));
    m.setSql(sql);
    m.open();
    const Rows plain = plainRows(sql);
    ASSERT_GT(plain.size(), 100);
    EXPECT_EQ(m.rowCount(), plain.size());
    // usedKey is a C string, so a terminator in first place means that no key is expected.
    EXPECT_EQ(m.readsByKey(), *c.usedKey != '\0');
    EXPECT_EQ(m.keyField(), QString::fromUtf8(c.usedKey));
    const Rows rows = modelRows(m);
    ASSERT_EQ(rows.size(), plain.size());

    // Only the Ties and SameRows branches use this index, and the cases that choose them are all
    // read by key.
    const int key = m.fieldIndex(m.readsByKey() ? m.keyField() : QStringLiteral("id"));
    switch (c.compare) {
    case Compare::Exact:
        for (int r = 0; r < rows.size(); ++r)
            ASSERT_EQ(rows[r], plain[r]) << "row " << r;
        break;
    // The server may return rows with equal sort values in any order, so whole rows cannot be
    // compared by position. The sort column must still match at each position, and within a tie
    // the model's keys must run in the direction of the sort: rising for "order by grp", falling
    // for "order by grp desc".
    case Compare::Ties: {
        const int sort = m.fieldIndex(QString::fromUtf8(c.sortField));
        ASSERT_GE(sort, 0);
        for (int r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].value(sort), plain[r].value(sort)) << "row " << r;
            if (r > 0 && rows[r].value(sort) == rows[r - 1].value(sort)) {
                const qint64 before = rows[r - 1].value(key).toLongLong(), here = rows[r].value(key).toLongLong();
                ASSERT_TRUE(c.descending ? before > here : before < here) << "row " << r;
            }
        }
        [[fallthrough]]; // and every row once
    }
    // Without a defined order just the set of keys counts. Sorting both lists makes them
    // comparable and puts repeated keys side by side, where adjacent_find would see them.
    case Compare::SameRows: {
        QList<qint64> got = column(rows, key), want = column(plain, key);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());
        break;
    }
    }
    EXPECT_TRUE(tdb().logLines().isEmpty()) << tdb().logLines().join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Queries, GridKeys, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// Tries both sides of the limit: with one row fewer than the result the model reads by offset,
// with exactly the row count it still reads by key. The amounts have no ties, so both ways must
// give the plain order exactly.
TEST_F(GridKeys, ResultLargerThanTheKeyLimitIsReadByOffset)
{
    const QString sql = QStringLiteral("select * from key_t order by amount");
    const Rows plain = plainRows(sql);
    for (const int limit : {int(plain.size()) - 1, int(plain.size())}) {
        SqlGridModel m(db());
        m.setBlockSize(64);
        // Set before open(), which is where the model decides how to read.
        m.setMaxKeyRows(limit);
        m.setSql(sql);
        m.open();
        EXPECT_EQ(m.readsByKey(), limit >= plain.size()) << limit;
        ASSERT_EQ(m.rowCount(), plain.size());
        EXPECT_EQ(modelRows(m), plain) << limit;
    }
}

// The model keeps the keys it found on opening and looks the rows up later, so changes in between
// become visible. The test takes away first one row, then the whole table.
TEST_F(GridKeys, RowsChangedAfterOpening)
{
    SqlGridModel m(db());
    m.setBlockSize(64);
    m.setSql(QStringLiteral("select id, name, amount from key_t order by amount"));
    m.open();
    ASSERT_TRUE(m.readsByKey());
    // Taken before any change, as the record of what stood at each position.
    const Rows before = plainRows(m.sql());

    // a row deleted after opening leaves its place empty; the others stay where they were
    const QVariant gone = before[2000][0];
    db().ExecSql(QStringLiteral("delete from key_t where id=") + gone.toString());
    EXPECT_FALSE(m.value(2000, 0).isValid());
    EXPECT_EQ(m.value(1999, 0), before[1999][0]);
    EXPECT_EQ(m.value(2001, 0), before[2001][0]);
    // The count stays as it was on opening, although the table now has one row fewer.
    EXPECT_EQ(m.rowCount(), before.size());
    // Puts the row's id, name and amount back. The arg() call with several strings fills all
    // places in one pass, so a percent sign in the name is not taken for a placeholder.
    db().ExecSql(QStringLiteral("insert into key_t (id, grp, code, name, amount) values (%1, 0, 1, \"%2\", %3)")
                     .arg(gone.toString(), before[2000][1].toString(), before[2000][2].toString()));

    // a failing block read leaves empty cells and one log line, however many cells ask
    db().ExecSql(QStringLiteral("rename table key_t to key_t_away"));
    // Positions 100 and 300 are further apart than one block of 64, so one block cannot serve
    // both; still a single log line is expected.
    EXPECT_FALSE(m.value(100, 1).isValid());
    EXPECT_FALSE(m.value(300, 1).isValid());
    // The table is renamed back and the log cleared before the assertions, because a failed ASSERT
    // leaves the function at once and later tests would find key_t gone.
    db().ExecSql(QStringLiteral("rename table key_t_away to key_t"));
    const QStringList log = tdb().logLines();
    tdb().clearLog();
    ASSERT_EQ(log.size(), 1);
    // The logged statement wraps the query without its "order by": the order is already in the key
    // list, and rows are picked by id.
    EXPECT_TRUE(log[0].contains(QStringLiteral(", Ошибка № 4, select * from (\nselect id, name, amount from key_t\n) "
                                               "as grid_rows where grid_rows.`id` in (")))
        << log[0].toStdString();
    EXPECT_TRUE(log[0].contains(QStringLiteral("key_t' doesn't exist"))) << log[0].toStdString();
}

// Sums belong to the opened result: a row inserted later does not change them until open() is
// called again.
TEST_F(GridKeys, SumsAreKeptUntilTheQueryIsOpenedAgain)
{
    SqlGridModel m(db());
    m.setSql(QStringLiteral("select id, grp, amount from key_t where grp = 3"));
    m.open();
    // amounts are multiples of 1.5: twice their sum is a whole number
    const double amount = db().SelectInt(QStringLiteral("select sum(amount) * 2 from key_t where grp = 3")) / 2.0;
    const qint64 grp = db().SelectInt(QStringLiteral("select sum(grp) from key_t where grp = 3"));
    // Field names match in any letter case, and an unknown one yields an invalid value instead of
    // an error.
    m.readSums({QStringLiteral("AMOUNT"), QStringLiteral("grp"), QStringLiteral("nosuchfield")});
    EXPECT_DOUBLE_EQ(m.sumOf(QStringLiteral("amount")).toDouble(), amount);
    EXPECT_EQ(m.sumOf(QStringLiteral("grp")).toLongLong(), grp);
    EXPECT_FALSE(m.sumOf(QStringLiteral("nosuchfield")).isValid());

    db().ExecSql(
        QStringLiteral("insert into key_t (id, grp, code, name, amount) values (30001, 3, 1, \"Новая\", 1000)"));
    EXPECT_DOUBLE_EQ(m.sumOf(QStringLiteral("amount")).toDouble(), amount); // the rows as opened
    // The same sums are read anew without another readSums(): the added row brings 1000 to amount
    // and 3 to grp.
    m.open();
    EXPECT_DOUBLE_EQ(m.sumOf(QStringLiteral("amount")).toDouble(), amount + 1000);
    EXPECT_EQ(m.sumOf(QStringLiteral("grp")).toLongLong(), grp + 3);
    // Removes the extra row so that other tests find key_t as it was.
    db().ExecSql(QStringLiteral("delete from key_t where id = 30001"));
    EXPECT_TRUE(tdb().logLines().isEmpty()) << tdb().logLines().join(QLatin1Char('\n')).toStdString();
}

// An opening read on another connection (a job's thread) opens the model on the same rows
// in the same order with the same sums, reading no keys and no sums itself; one of another
// query, or of a query not read by key, is refused and leaves the model as it was.
TEST_F(GridKeys, AnOpeningReadElsewhereOpensTheSameRows)
{
    const std::unique_ptr<Database> other = tdb().connectAgain(tdb().home() + QStringLiteral("other.log"));
    for (const KeyCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const QString sql = QString::fromUtf8(c.sql);
        const QString wanted = QString::fromUtf8(c.wantedKey);
        SqlGridModel plain(db());
        plain.setKeyField(wanted);
        plain.setSql(sql);
        plain.open();

        SqlGridModel m(db());
        m.setKeyField(wanted);
        m.setSql(sql);
        const SqlGridModel::Opening opening = m.readOpening(*other, {QStringLiteral("AMOUNT")});
        const bool byKey = *c.usedKey != '\0';
        EXPECT_EQ(opening.keyColumn >= 0, byKey);
        EXPECT_EQ(m.openWith(opening), byKey);
        EXPECT_EQ(m.isOpen(), byKey);
        if (!byKey)
            continue;
        EXPECT_EQ(m.keyField(), QString::fromUtf8(c.usedKey));
        EXPECT_EQ(m.blockReads(), 0);
        EXPECT_EQ(m.sumOf(QStringLiteral("amount")), plain.sumOf(QStringLiteral("amount")));
        EXPECT_EQ(modelRows(m), modelRows(plain));

        SqlGridModel another(db());
        another.setSql(sql + QStringLiteral(" "));
        EXPECT_FALSE(another.openWith(opening));
        EXPECT_FALSE(another.isOpen());
    }
    EXPECT_TRUE(tdb().logLines().isEmpty()) << tdb().logLines().join(QLatin1Char('\n')).toStdString();
}
