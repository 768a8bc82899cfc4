// A rating of a period writes the calls of that period and no other: they come out as a
// rating of the whole table gives them, and every other call stays as it was, byte for
// byte, also when the directory lost units the calls still name and right after an import.
#include "administration/rating/core/callimport.h"
#include "administration/rating/core/ratingrun.h"
#include "support/ratingdata.h"
#include "support/ratinggen.h"
#include "support/testdb.h"

namespace rating {

namespace {

QString periodOf(const QDate &from, const QDate &to)
{
    return PeriodRange(SqlDate(from), SqlDate(to), QStringLiteral("ats_DateTime"));
}

} // namespace

class PeriodRating : public DatabaseSuite {
protected:
    // Per call: its id and a digest of every column of ats_phone, whatever columns the table has.
    QStringList digests(const QString &where)
    {
        const QString columns = db().SelectText(
            QStringLiteral("select group_concat(concat('`', column_name, '`') order by ordinal_position) from "
                           "information_schema.columns where table_schema=database() and table_name='ats_phone'"));
        return RowTexts(db(), QStringLiteral("select id_phone, md5(concat_ws(0x1f, ") + columns +
                                  QStringLiteral(")) from ats_phone where ") + where +
                                  QStringLiteral(" order by id_phone"));
    }
    void import()
    {
        const ImportResult imported = RunImport(db(), ImportOptions{});
        ASSERT_FALSE(imported.failed) << imported.error.toStdString();
        ASSERT_FALSE(imported.bindingFailed) << imported.error.toStdString();
    }
    RatingResult rate(const QDate &from, const QDate &to, const QString &org, bool fast, int priceBatch)
    {
        RatingOptions options;
        options.from = from;
        options.to = to;
        options.orgKey = org;
        options.fast = fast;
        options.priceBatch = priceBatch;
        return RunRating(db(), UserRight::Administrator, options);
    }
};

TEST_F(PeriodRating, WritesThePeriodsCallsAsTheWholeTableRatingAndNoOther)
{
    enum class Before {
        Imported,     // the import, nothing rated yet
        Rated,        // the whole table rated once
        UnitsDeleted, // rated, then a division, a department and an organisation deleted
        NewImport,    // rated, then new calls of every day imported (their ids after all others)
    };
    const struct {
        const char *name;
        Before before;
        int firstDay, days; // the period within the data's 40 days
        const char *org;
        bool fast;
        int priceBatch;
    } cases[] = {
        {"a month after the import", Before::Imported, 5, 30, "all", true, 10000},
        {"a week, rated before", Before::Rated, 12, 7, "all", true, 10000},
        {"units deleted", Before::UnitsDeleted, 10, 14, "all", true, 10000},
        {"units deleted, statements", Before::UnitsDeleted, 10, 14, "all", false, 10000},
        {"units deleted, one organisation", Before::UnitsDeleted, 10, 14, "2", true, 10000},
        {"a day right after an import", Before::NewImport, 20, 1, "all", true, 10000},
        {"right after an import, small batches", Before::NewImport, 3, 9, "1", true, 7},
        {"right after an import, statements", Before::NewImport, 3, 9, "all", false, 10000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RatingDataSpec data;
        data.calls = 1200;
        data.codes = 120;
        data.seed = 77;
        db().ExecSql(QStringLiteral("delete from ats_cdr"));
        db().ExecSql(QStringLiteral("delete from ats_phone"));
        RatingDataGenerator generator(data);
        generator.makeDirectory(db());
        generator.makeCalls(db(), data.calls);
        import();
        const QDate first = data.first.addDays(-1), last = data.first.addDays(data.days + 1);
        if (c.before != Before::Imported) {
            ASSERT_EQ(rate(first, last, kAllOrganisationsKey, true, 10000).outcome, RatingResult::Outcome::Done);
        }
        if (c.before == Before::UnitsDeleted) {
            db().ExecSql(QStringLiteral("delete from ats_division where id_div=2"));
            db().ExecSql(QStringLiteral("delete from ats_departm where id_dep=1"));
            db().ExecSql(QStringLiteral("delete from ats_org where id=3"));
        }
        if (c.before == Before::NewImport) {
            RatingDataSpec more = data;
            more.calls = 300;
            more.seed = 78;
            RatingDataGenerator(more).makeCalls(db(), more.calls);
            import();
        }
        const QDate from = data.first.addDays(c.firstDay), to = from.addDays(c.days - 1);
        const QString period = periodOf(from, to);
        const QString others = QStringLiteral("not (") + period + QLatin1Char(')');
        // What the rating would have changed outside its period if it cleared the references
        // of every call: calls naming units that are gone.
        EXPECT_GT(db().SelectInt(QStringLiteral("select count(*) from ats_phone where ") + others +
                                 QStringLiteral(" and (division not in (select id_div from ats_division) or "
                                                "departm not in (select id_dep from ats_departm) or org not in "
                                                "(select id from ats_org))")),
                  0);
        db().ExecSql(QStringLiteral("drop table if exists phone_before"));
        db().ExecSql(QStringLiteral("create table phone_before as select * from ats_phone"));
        const QStringList outsideBefore = digests(others);
        ASSERT_GT(outsideBefore.size(), 100);

        const QString org =
            QString::fromLatin1(c.org) == QLatin1String("all") ? kAllOrganisationsKey : QString::fromLatin1(c.org);
        const RatingResult period1 = rate(from, to, org, c.fast, c.priceBatch);
        ASSERT_EQ(period1.outcome, RatingResult::Outcome::Done);
        EXPECT_GT(period1.rated, 0);
        EXPECT_EQ(digests(others), outsideBefore);
        const QStringList ratedAlone = PhoneRows(db(), QStringLiteral("where ") + period);

        // The same calls rated with the whole table, from the same state.
        db().ExecSql(QStringLiteral("delete from ats_phone"));
        db().ExecSql(QStringLiteral("insert into ats_phone select * from phone_before"));
        ASSERT_EQ(rate(first, last, org, c.fast, c.priceBatch).outcome, RatingResult::Outcome::Done);
        EXPECT_EQ(PhoneRows(db(), QStringLiteral("where ") + period), ratedAlone);
    }
    db().ExecSql(QStringLiteral("drop table if exists phone_before"));
    // No error; an import after a rating by statements says that it binds every call.
    QStringList errors = tdb().logLines();
    errors.removeIf([](const QString &line) {
        return line.endsWith(
            QStringLiteral("Привязка всех звонков к сотрудникам: тарификация привязала звонки командами"));
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The parts a rating reads: the whole table by ranges of ids; a period by ranges of the
// date index of about the given number of calls (more where calls share one second),
// whose bounds come from the index alone; every call of the period in exactly one part.
TEST_F(PeriodRating, SplitsThePeriodIntoPartsOfTheDateIndex)
{
    db().ExecSql(QStringLiteral("delete from ats_phone"));
    QStringList rows;
    for (int i = 0; i < 40; ++i) // ids out of date order, as calls of several PBXs or imported late come
        rows << QStringLiteral("(%1, \"2026-12-%2 12:00:%3\")")
                    .arg(1000 - i * 7)
                    .arg(1 + (i * 13) % 31, 2, 10, QLatin1Char('0'))
                    .arg(i % 3, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < 12; ++i) // twelve calls in one second
        rows << QStringLiteral("(%1, \"2026-12-20 09:00:00\")").arg(2000 + i);
    rows << QStringLiteral("(3000, \"2026-11-30 23:59:59\")") << QStringLiteral("(3001, \"2027-01-01 00:00:00\")")
         << QStringLiteral("(3002, \"0000-00-00 00:00:00\")"); // no date: in no period
    db().ExecSql(QStringLiteral("insert into ats_phone (id_phone, ats_DateTime) values ") +
                 rows.join(QLatin1Char(',')));

    const struct {
        QDate from, to;
        qint64 calls;
        int parts; // at least
        qint64 inPeriod;
    } cases[] = {
        {QDate(2026, 12, 1), QDate(2026, 12, 31), 5, 8, 52},
        {QDate(2026, 12, 20), QDate(2026, 12, 20), 3, 1, 13},
        {QDate(2026, 10, 1), QDate(2026, 10, 31), 5, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString());
        const QStringList parts = RatingParts(db(), c.from, c.to, c.calls);
        EXPECT_GE(parts.size(), c.parts);
        qint64 total = 0;
        for (const QString &part : parts) {
            EXPECT_TRUE(part.startsWith(QStringLiteral("ph.ats_DateTime >= "))) << part.toStdString();
            const qint64 n = db().SelectInt(QStringLiteral("select count(*) from ats_phone ph where ") + part);
            EXPECT_LE(n, qMax<qint64>(c.calls + 1, 12)) << part.toStdString();
            total += n;
            QSqlQuery q = db().newQuery();
            db().OpenSql(q, QStringLiteral("explain select id_phone from ats_phone ph where ") + part, true);
            ASSERT_TRUE(q.next());
            EXPECT_TRUE(q.value("key").toString() == QLatin1String("ats_DateTime") ||
                        q.value("key").toString() == QLatin1String("call_list"))
                << part.toStdString() << ": " << q.value("key").toString().toStdString();
        }
        EXPECT_EQ(total, c.inPeriod);
        EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_phone ph where ") + periodOf(c.from, c.to)),
                  c.inPeriod);
    }
    // every dated call in the period: the whole table along the primary key
    const QStringList whole = RatingParts(db(), QDate(2026, 11, 1), QDate(2027, 1, 31), 1000);
    EXPECT_EQ(whole.join(QLatin1Char(';')).toStdString(), "ph.id_phone between 727 and 1726;ph.id_phone between 1727 "
                                                          "and 2726;ph.id_phone between 2727 and 3726");
}

} // namespace rating
