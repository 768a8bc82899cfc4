#pragma once

// The archive's copy of the database: an SQL text that the `mariadb` client loads,
// written by the program itself from one connection in one consistent snapshot. The
// same snapshot gives the manifest's row counts and CHECKSUM TABLE values, so the
// manifest and the copy hold the same rows without any lock on the tables and without
// any right beyond the database's own (no RELOAD, no binary log). It works the same on
// one server and on a node of a Galera cluster.
//
// Each row's text is built by the server (HEX, QUOTE), so every value comes back
// exactly as stored: a text goes out as its bytes in hexadecimal with its character set
// named (_cp1251 X'..'), so that a byte the character set leaves undefined survives; the
// tables are read in primary-key pages, so the program never holds more than one page of
// a table. Copies written before texts went out so (QUOTE in utf8mb4) load the same way.

#include "administration/archive/core/callarchive.h"
#include "shared/core/database.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace archive {

// A column of a dumped table: its name, information_schema's data_type and
// character_set_name (empty for columns without one).
struct DumpColumn {
    QString name;
    QString dataType;
    QString charset;
};

// The expression that gives a column's value as an SQL literal that loads back to the
// same value: NULL as the word, texts (enums and sets too) as their bytes, X'..' with the
// column's character set introducer, binary strings as X'..', bits as b'..', numbers as
// the server prints them; a text type without a character set through QUOTE in utf8mb4.
QString ValueLiteralExpression(const DumpColumn &column);

// The select of one page of a table: the first column is the row's "(v1,v2,...)" as a
// binary string, then the literal of each key column. `after` holds the key literals
// of the previous page's last row (empty: the first page). Without a key the pages
// go by offset (`offset` rows skipped).
QString PageSelectText(const QString &table, const QList<DumpColumn> &columns, const QList<DumpColumn> &key,
                       const QStringList &after, qint64 offset, int limit);

// The dump's first lines (session settings for loading) and its last ones.
QByteArray DumpHeaderText(const QString &database, const QDateTime &taken);
QByteArray DumpFooterText();
// "drop table if exists" and the table's create statement.
QByteArray TableHeadText(const QString &table, const QString &createStatement);
// "INSERT INTO `t` (`a`,`b`) VALUES " of one extended insert.
QByteArray InsertHeadText(const QString &table, const QList<DumpColumn> &columns);

// The copy of the connection's database in one consistent snapshot. begin() starts
// the snapshot and reads every base table's facts in it; next() then gives the dump
// text piece by piece (each piece at most about `statementBytes`, or one row when a
// row is longer); finish() ends the snapshot. Failures raise AppError.
class SnapshotDump {
public:
    explicit SnapshotDump(Database &db, int pageRows = 5000, qsizetype statementBytes = 1 << 20);
    ~SnapshotDump();
    SnapshotDump(const SnapshotDump &) = delete;
    SnapshotDump &operator=(const SnapshotDump &) = delete;

    // progress(done, total) after each table's facts.
    QList<TableFacts> begin(const std::function<void(int done, int total)> &progress = {});
    // The next piece of the text; empty at the end.
    QByteArray next();
    void finish();
    // When begin() started the snapshot.
    QDateTime taken() const { return m_taken; }

private:
    struct Table {
        QString name;
        QString create;
        QList<DumpColumn> columns;
        QList<DumpColumn> key;
    };
    bool readPage();

    Database &m_db;
    int m_pageRows;
    qsizetype m_statementBytes;
    QDateTime m_taken;
    QList<Table> m_tables;
    bool m_open = false;
    bool m_headerDone = false;
    bool m_footerDone = false;
    int m_table = 0;
    bool m_tableStarted = false;
    bool m_lastPage = false;
    qint64 m_offset = 0;
    QStringList m_after;
    std::vector<QByteArray> m_rows;
    size_t m_row = 0;
};

} // namespace archive
