// The archive's copy of the database: the literal expressions and page selects, and
// copies of awkward tables, read in small pages and short statements while another
// connection changes them, loaded back by the mariadb client and compared with the
// facts read in the same snapshot.
#include "administration/archive/core/sqldump.h"
#include "shared/core/apperror.h"
#include "shared/core/sqltext.h"
#include "support/testdb.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>

namespace archive {

// In callarchive_test.cpp.
void PrintTo(const TableFacts &t, std::ostream *os);

TEST(SqlDumpText, LiteralsAndPages)
{
    const struct {
        const char *type;
        const char *charset;
        const char *expression;
    } literals[] = {
        {"int", "", "ifnull(`c`,'NULL')"},
        {"DOUBLE", "", "ifnull(`c`,'NULL')"},
        {"float", "", "ifnull(`c`+0e0,'NULL')"},
        {"decimal", "", "ifnull(`c`,'NULL')"},
        // Texts as their bytes with their character set: nothing is converted on the way.
        {"varchar", "cp1251", "if(`c` is null,'NULL',concat('_cp1251 X''',hex(`c`),''''))"},
        {"mediumtext", "UTF8MB4", "if(`c` is null,'NULL',concat('_utf8mb4 X''',hex(`c`),''''))"},
        {"set", "latin1", "if(`c` is null,'NULL',concat('_latin1 X''',hex(`c`),''''))"},
        {"enum", "cp1251", "if(`c` is null,'NULL',concat('_cp1251 X''',hex(`c`),''''))"},
        // No character set, or a name that is none: the text form.
        {"inet6", "", "quote(convert(`c` using utf8mb4))"},
        {"varchar", "x'); drop", "quote(convert(`c` using utf8mb4))"},
        {"datetime", "", "quote(`c`)"},
        {"mediumblob", "", "if(`c` is null,'NULL',concat('X''',hex(`c`),''''))"},
        {"bit", "", "if(`c` is null,'NULL',concat('b''',bin(`c`+0),''''))"},
    };
    for (const auto &l : literals)
        EXPECT_EQ(
            ValueLiteralExpression({QStringLiteral("c"), QString::fromLatin1(l.type), QString::fromLatin1(l.charset)}),
            QString::fromLatin1(l.expression))
            << l.type << ' ' << l.charset;

    const QList<DumpColumn> cols = {{QStringLiteral("a"), QStringLiteral("int"), {}},
                                    {QStringLiteral("b"), QStringLiteral("varchar"), QStringLiteral("cp1251")}};
    const QString b = QStringLiteral("if(`b` is null,'NULL',concat('_cp1251 X''',hex(`b`),''''))");
    const QString values = QStringLiteral("select cast(concat('(',concat_ws(',',ifnull(`a`,'NULL'),") + b +
                           QStringLiteral("),')') as binary)");
    EXPECT_EQ(PageSelectText(QStringLiteral("t"), cols, cols, {}, 0, 10),
              values + QStringLiteral(",ifnull(`a`,'NULL'),") + b +
                  QStringLiteral(" from `t` order by `a`,`b` limit 10"));
    EXPECT_EQ(PageSelectText(QStringLiteral("t"), cols, cols.mid(0, 1), {QStringLiteral("7")}, 0, 10),
              values + QStringLiteral(",ifnull(`a`,'NULL') from `t` where (`a`>7) order by `a` limit 10"));
    EXPECT_TRUE(
        PageSelectText(QStringLiteral("t"), cols, cols, {QStringLiteral("7"), QStringLiteral("_cp1251 X'98'")}, 0, 10)
            .endsWith(QStringLiteral(" where (`a`>7) or (`a`=7 and `b`>_cp1251 X'98') order by `a`,`b` limit 10")));
    EXPECT_TRUE(
        PageSelectText(QStringLiteral("t"), cols, {}, {}, 40, 20).endsWith(QStringLiteral(" from `t` limit 40,20")));
}

// Tables of every column type the schema uses and then some, with a composite key and
// without a key, in a database of their own.
class SqlDumpCopy : public DatabaseSuite {
protected:
    static void SetUpTestSuite()
    {
        DatabaseSuite::SetUpTestSuite();
        if (!TestDatabase::available())
            return;
        const char *const setup[] = {
            "create table zz_awkward (id bigint not null auto_increment primary key, t varchar(100) null, "
            "c char(5) null, tx mediumtext null, i int null, s smallint null, ti tinyint null, "
            "d double null, f float null, dec1 decimal(20,6) null, dt datetime null, da date null, tm time null, "
            "ts timestamp null default null, b mediumblob null, vb varbinary(20) null, st set('a','b','c') null, "
            "en enum('x','y') null, bi bit(10) null, calc int as (i * 2) virtual) ENGINE=InnoDB DEFAULT "
            "CHARSET=cp1251",
            "create table zz_pair (k1 varchar(20) not null, k2 int not null, v varchar(50) character set utf8mb4 "
            "null, primary key (k1, k2)) ENGINE=InnoDB DEFAULT CHARSET=cp1251",
            "create table zz_nokey (v int null, w varchar(10) null) ENGINE=InnoDB",
        };
        for (const char *sql : setup)
            db().ExecSql(QString::fromUtf8(sql));
        // Quotes, backslash, NUL, Cyrillic, NULL, empty and binary values, extreme numbers, zero dates.
        db().ExecSql(QStringLiteral("set session sql_mode=concat(@@sql_mode, ',NO_AUTO_VALUE_ON_ZERO')"));
        db().ExecSql(QStringLiteral(
            "insert into zz_awkward (id, t, c, tx, i, s, ti, d, f, dec1, dt, da, tm, ts, b, vb, st, en, bi) values "
            "(0, 'нулевой id', '', '', 0, 0, 0, 0, 0, 0, '0000-00-00 00:00:00', '0000-00-00', '00:00:00', "
            "null, '', '', '', 'x', b'0'),"
            "(1, 'It''s \\\\ \"q\"\\n\\tЖж', 'abc  ', concat('a', char(0), 'b'), -2147483648, -32768, -128, "
            "0.1, 0.1, '-12345678901234.123456', '2026-12-15 04:23:45', '1999-01-01', '-838:59:59', "
            "'2026-03-29 01:30:00', unhex('00FF27225C0D0A1A'), unhex('00'), 'a,c', 'y', b'1010101010'),"
            "(2, null, null, null, null, null, null, 1.7976931348623157e308, 3.4e38, null, null, null, null, null, "
            "null, null, null, null, null),"
            "(3, 'Ёё№', 'Я', repeat('Щ', 3000), 2147483647, 32767, 127, 1/3, 1/3, 0.000001, "
            "'2038-01-19 03:14:08', '9999-12-31', '838:59:59', '2000-01-01 00:00:00', repeat(unhex('ABCD'), "
            "5000), unhex('FFFFFFFF'), 'b', 'x', b'1111111111'),"
            "(4, '\\\\', 'x''', '\\'', -1, -1, -1, -0.0, 2.5e-10, 1, '2001-02-03 04:05:06', '2001-02-03', "
            "'12:00:00', '1970-01-01 00:00:01', unhex('5C'), unhex('27'), 'a,b,c', null, b'1')"));
        // Bytes that cp1251 leaves undefined (0x98) and others, in texts, a set and a key.
        db().ExecSql(QStringLiteral("insert into zz_awkward (id, t, c, tx, st, en) values (5, unhex('98'), "
                                    "unhex('C098FF'), concat('a', unhex('98'), 'Я', unhex('00'), unhex('9898')), 'b', "
                                    "'y')"));
        db().ExecSql(QStringLiteral("set session sql_mode=replace(@@sql_mode, 'NO_AUTO_VALUE_ON_ZERO', '')"));
        QString pairs;
        for (int i = 0; i < 40; ++i)
            pairs += QStringLiteral("%1('k%2', %3, 'знач%4')")
                         .arg(pairs.isEmpty() ? QString() : QStringLiteral(","))
                         .arg(i % 4)
                         .arg(i)
                         .arg(i);
        db().ExecSql(QStringLiteral("insert into zz_pair (k1, k2, v) values ") + pairs);
        db().ExecSql(QStringLiteral("insert into zz_pair (k1, k2, v) values (concat('k1', unhex('98')), 0, "
                                    "unhex('F09F9880')), (concat('k1', unhex('9898')), 0, 'ё')"));
        db().ExecSql(QStringLiteral("insert into zz_nokey (v, w) values (1, 'a'), (2, null), (null, 'c'), (4, 'd'), "
                                    "(5, 'e')"));
    }

    static ConnectionSettings settings(const QString &database)
    {
        ConnectionSettings s = TestDatabase::serverSettings();
        s.database = database;
        return s;
    }

    // Loads the text with the mariadb client into a fresh database and reads its facts.
    QList<TableFacts> load(const QByteArray &text)
    {
        const QString target = tdb().name() + QStringLiteral("_d");
        db().ExecSql(QStringLiteral("drop database if exists ") + SqlIdentifier(target));
        db().ExecSql(QStringLiteral("create database ") + SqlIdentifier(target) +
                     QStringLiteral(" character set latin1"));
        const QString sqlPath = tdb().home() + QStringLiteral("dump.sql");
        const QString cnfPath = tdb().home() + QStringLiteral("client.cnf");
        for (const auto &[path, bytes] :
             {std::pair{sqlPath, text}, std::pair{cnfPath, DumpOptionsText(settings({}))}}) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        QProcess client;
        client.setStandardInputFile(sqlPath);
        client.start(QStringLiteral("mariadb"),
                     {QStringLiteral("--defaults-file=") + cnfPath, QStringLiteral("--batch"), target});
        EXPECT_TRUE(client.waitForFinished(120000));
        EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
        Database restored(db().log());
        QString error;
        EXPECT_TRUE(restored.connect(settings(target), &error)) << error.toStdString();
        QList<TableFacts> facts;
        for (const QString &name : BaseTables(restored))
            facts << ReadTableFacts(restored, name);
        restored.ExecSql(QStringLiteral("set session group_concat_max_len=16777216"));
        m_restoredAwkward =
            restored.SelectText(QStringLiteral("select group_concat(concat_ws('|', id, hex(t), hex(c), hex(tx), "
                                               "d, f, dec1, dt, tm, ts, hex(b), st, en, bi+0, calc) "
                                               "order by id) from zz_awkward"));
        restored.disconnect();
        db().ExecSql(QStringLiteral("drop database ") + SqlIdentifier(target));
        return facts;
    }

    QString m_restoredAwkward;
};

TEST_F(SqlDumpCopy, ACopyInSmallPiecesLoadsBackToTheFactsOfItsSnapshot)
{
    db().ExecSql(QStringLiteral("set session group_concat_max_len=16777216"));
    const QString awkward = db().SelectText(
        QStringLiteral("select group_concat(concat_ws('|', id, hex(t), hex(c), hex(tx), d, f, dec1, dt, tm, ts, "
                       "hex(b), st, en, bi+0, calc) order by id) from zz_awkward"));
    const struct {
        int pageRows;
        qsizetype statementBytes;
    } sizes[] = {{3, 200}, {5000, 1 << 20}};
    for (const auto &size : sizes) {
        Database conn(db().log());
        QString error;
        ASSERT_TRUE(conn.connect(settings(tdb().name()), &error)) << error.toStdString();
        SnapshotDump dump(conn, size.pageRows, size.statementBytes);
        const QList<TableFacts> facts = dump.begin();
        ASSERT_GE(facts.size(), 20);

        // Another connection changes the tables after the facts were read, before and
        // while the rows are read: the copy shows none of it.
        std::unique_ptr<Database> writer = tdb().connectAgain(tdb().home() + QStringLiteral("writer.log"));
        const QStringList changes = {
            QStringLiteral("insert into zz_awkward (t) values ('later')"),
            QStringLiteral("update zz_awkward set t='changed' where id=3"),
            QStringLiteral("delete from zz_pair where k2=39"),
            QStringLiteral("insert into zz_pair (k1, k2) values ('k0', 1000)"),
            QStringLiteral("update zz_nokey set v=v+1"),
            QStringLiteral("insert into ats_cdr (ats_name, ats_DateTime, IntNumb, secFromATS) values ('X', now(), 1, "
                           "%1)")
                .arg(size.pageRows),
        };
        QByteArray text = dump.next();
        for (const QString &sql : changes)
            writer->ExecSql(sql);
        qsizetype longest = 0;
        for (QByteArray piece = dump.next(); !piece.isEmpty(); piece = dump.next()) {
            // One row of zz_awkward (the long blob) is longer than a short statement.
            if (!piece.startsWith("INSERT INTO `zz_awkward`"))
                longest = qMax(longest, piece.size());
            text += piece;
        }
        dump.finish();
        EXPECT_LE(longest, qMax<qsizetype>(size.statementBytes, 4096));
        EXPECT_TRUE(text.startsWith("-- ")) << text.left(200).toStdString();
        EXPECT_TRUE(text.contains("\nset names utf8mb4;\n"));
        EXPECT_TRUE(text.contains("\ndrop table if exists `zz_pair`;\nCREATE TABLE `zz_pair`"));

        EXPECT_EQ(load(text), facts) << size.pageRows;
        EXPECT_EQ(m_restoredAwkward, awkward) << size.pageRows;
        // Put back for the next size.
        for (const char *sql :
             {"delete from zz_awkward where t='later'", "update zz_awkward set t='Ёё№' where id=3",
              "delete from zz_pair where k2=1000", "insert into zz_pair (k1, k2, v) values ('k3', 39, 'знач39')",
              "update zz_nokey set v=v-1"})
            writer->ExecSql(QString::fromUtf8(sql));
    }
}

TEST_F(SqlDumpCopy, CountAndChecksumReadTheSnapshot)
{
    // The manifest's facts are read in the snapshot: rows committed by others later do not count.
    Database conn(db().log());
    QString error;
    ASSERT_TRUE(conn.connect(settings(tdb().name()), &error)) << error.toStdString();
    conn.ExecSql(QStringLiteral("start transaction with consistent snapshot"));
    const TableFacts before = ReadTableFacts(conn, QStringLiteral("zz_pair"));
    db().ExecSql(QStringLiteral("insert into zz_pair (k1, k2, v) values ('later', 1, 'x')"));
    EXPECT_EQ(ReadTableFacts(conn, QStringLiteral("zz_pair")), before);
    conn.ExecSql(QStringLiteral("commit"));
    const TableFacts after = ReadTableFacts(conn, QStringLiteral("zz_pair"));
    EXPECT_EQ(after.rows, before.rows + 1);
    EXPECT_NE(after.checksum, before.checksum);
    db().ExecSql(QStringLiteral("delete from zz_pair where k1='later'"));
}

TEST_F(SqlDumpCopy, ALostConnectionIsAnError)
{
    Database conn(db().log());
    QString error;
    ASSERT_TRUE(conn.connect(settings(tdb().name()), &error)) << error.toStdString();
    SnapshotDump dump(conn, 2, 100);
    dump.begin();
    dump.next();
    dump.next();
    db().ExecSql(QStringLiteral("kill connection ") +
                 QString::number(conn.SelectInt(QStringLiteral("select connection_id()"))));
    EXPECT_THROW(
        {
            for (int i = 0; i < 100000 && !dump.next().isEmpty(); ++i) {
            }
        },
        AppError);
}

} // namespace archive
