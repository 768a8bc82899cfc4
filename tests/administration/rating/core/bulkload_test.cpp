// Rows sent as load files from a second connection: any text comes back as it was, and
// a refused or failed load reaches the caller as an error instead of rows lost silently.
#include "administration/rating/core/bulkload.h"
#include "shared/core/apperror.h"
#include "support/testdb.h"

#include <QSqlQuery>

#include <memory>

namespace rating {

class BulkLoad : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        db().ExecSql(QStringLiteral("drop table if exists bulk_rows"));
        db().ExecSql(QStringLiteral("create table bulk_rows (id INT NOT NULL PRIMARY KEY, txt VARCHAR(60) NOT NULL, "
                                    "num INT NOT NULL) ENGINE=InnoDB DEFAULT CHARSET=cp1251"));
        tdb().clearLog();
    }
    void TearDown() override { db().ExecSql(QStringLiteral("drop table if exists bulk_rows")); }

    static const QStringList &columns()
    {
        static const QStringList c = {QStringLiteral("id"), QStringLiteral("txt"), QStringLiteral("num")};
        return c;
    }
};

TEST_F(BulkLoad, AnyTextComesBackAsItWas)
{
    const QString texts[] = {
        QStringLiteral("plain"),
        QString(),
        QStringLiteral("back\\slash \\\\ twice"),
        QStringLiteral("\\N"), // the file's mark for NULL, as text
        QStringLiteral("tab\there"),
        QStringLiteral("line\nfeed and\r\nreturn"),
        QStringLiteral("nul") + QChar(0) + QStringLiteral("inside"),
        QStringLiteral("\"double\" and 'single' quotes; -- comment"),
        QStringLiteral("Приёмная №5"),
        QStringLiteral("  blanks around  "),
        QStringLiteral("ends with a backslash\\"),
    };
    BulkLoader loader(db(), QStringLiteral("bulk_rows"), columns());
    QString error;
    ASSERT_TRUE(loader.start(&error)) << error.toStdString();
    int id = 0;
    for (const QString &text : texts) {
        const QString row[3] = {QString::number(++id), text, QString::number(id * 10)};
        AppendLoadDataRow(loader.rows(), row, 3);
        EXPECT_FALSE(loader.rowAdded());
        if (id == 4)
            loader.send(); // two files: the second goes while the first may still be stored
    }
    loader.finish();
    EXPECT_EQ(loader.stored(), id);

    QSqlQuery q = db().newQuery();
    db().OpenSql(q, QStringLiteral("select id, txt, num from bulk_rows order by id"), true);
    int read = 0;
    while (q.next()) {
        const int i = q.value(0).toInt();
        ASSERT_GE(i, 1);
        ASSERT_LE(i, id);
        EXPECT_EQ(q.value(1).toString(), texts[i - 1]) << "row " << i;
        EXPECT_FALSE(q.value(1).isNull()) << "row " << i;
        EXPECT_EQ(q.value(2).toInt(), i * 10);
        ++read;
    }
    EXPECT_EQ(read, id);
    EXPECT_TRUE(tdb().logLines().isEmpty()) << tdb().logLines().join(QLatin1Char('\n')).toStdString();
}

// The caller reads its next rows while the server stores a file: handing over nothing
// must not wait for that file. The load is held up by a row another connection has
// inserted and not committed; were send() to wait for it, it would come back only with
// the lock wait's timeout, as an error.
TEST_F(BulkLoad, SendingNothingLeavesTheFileInHandLoading)
{
    std::unique_ptr<Database> other = tdb().connectAgain(tdb().home() + QStringLiteral("other.log"));
    other->ExecSql(QStringLiteral("begin"));
    other->ExecSql(QStringLiteral("insert into bulk_rows (id, txt, num) values (2, \"held\", 0)"));

    BulkLoader loader(db(), QStringLiteral("bulk_rows"), columns());
    ASSERT_TRUE(loader.start());
    for (int id = 1; id <= 3; ++id) {
        const QString row[3] = {QString::number(id), QStringLiteral("row"), QString::number(id)};
        AppendLoadDataRow(loader.rows(), row, 3);
        loader.rowAdded();
    }
    loader.send(); // the file goes, and waits for row 2
    loader.send(); // nothing new: back at once
    EXPECT_EQ(loader.stored(), 0);

    other->ExecSql(QStringLiteral("rollback"));
    loader.finish();
    EXPECT_EQ(loader.stored(), 3);
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from bulk_rows")), 3);
}

TEST_F(BulkLoad, RefusedAndFailedLoadsReachTheCaller)
{
    {
        // no such table: the start says so, and nothing is logged (the caller decides)
        BulkLoader loader(db(), QStringLiteral("bulk_none"), columns());
        QString error;
        EXPECT_FALSE(loader.start(&error));
        EXPECT_TRUE(error.contains(QStringLiteral("bulk_none"))) << error.toStdString();
        EXPECT_THROW(loader.send(), AppError);
        EXPECT_TRUE(tdb().logLines().isEmpty());
    }
    {
        // the table goes away after the start: the load fails, is logged, and finish() raises it
        BulkLoader loader(db(), QStringLiteral("bulk_rows"), columns());
        ASSERT_TRUE(loader.start());
        db().ExecSql(QStringLiteral("drop table bulk_rows"));
        const QString row[3] = {QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("2")};
        AppendLoadDataRow(loader.rows(), row, 3);
        loader.rowAdded();
        try {
            loader.finish();
            ADD_FAILURE() << "no error";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ошибка № 129 "))) << e.text().toStdString();
        }
        EXPECT_EQ(loader.stored(), 0);
        EXPECT_TRUE(tdb().logLines().join(QLatin1Char('\n')).contains(QStringLiteral(", Ошибка № 2, load data local")));
    }
}

} // namespace rating
