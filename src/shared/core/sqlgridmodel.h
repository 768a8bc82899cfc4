#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;
class QSqlRecord;

// Header role that gives a column's field name (the name of the query's result column).
inline constexpr int FieldNameRole = Qt::UserRole + 101;

// The rows of a query for a grid, read lazily: the query's row count is asked once
// when it opens, and the rows are read in blocks (LIMIT windows) as the grid shows
// them, so a query of a million rows opens as fast as one of a hundred. Only a
// bounded number of blocks is kept in memory.
//
// When the result has a unique integer key column (an AUTO_INCREMENT column such as
// ats_phone.id_phone, or the column named by setKeyField), opening reads the keys of
// all rows in the query's order in one pass instead of counting them, and blocks are
// then read by key ("where key in (...)"): a block at the end of a long result reads
// as fast as the first. Rows with equal sort values are ordered by the key, so every
// row has one fixed position. Queries without such a key, with LIMIT, GROUP BY,
// HAVING, DISTINCT or UNION at the top level, whose ORDER BY names a column position
// or something that is not a result column, or with more than maxKeyRows() rows, are
// read by offset (LIMIT windows) as before.
//
// Statements other than SELECT (SHOW ..., for instance) are read whole.
// Read-only. Errors while opening raise AppError (logged by the Database routines);
// errors while reading a later block are logged once and leave empty cells.
class SqlGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SqlGridModel(Database &db, QObject *parent = nullptr);

    Database &database() const { return m_db; }
    // The query text (its ORDER BY is rewritten by ApplyGridSort).
    const QString &sql() const { return m_sql; }
    void setSql(const QString &sql) { m_sql = sql; }
    // A name for messages and logs, like a component name ("qrMain").
    void setName(const QString &name) { setObjectName(name); }

    // Closes, then runs the query. Raises AppError when it fails (the model stays closed).
    void open();

    // What open() reads before any row of a query read by key: its field names, the key of
    // every row and the footer sums. Read on another connection (a job's thread, beside
    // the window) and handed to openWith on the model's thread, so that reopening a long
    // list there costs the first block only.
    struct Opening {
        QString sql;
        QStringList fields;
        int keyColumn = -1; // -1: the query is not read by key
        QList<qint64> keys;
        QHash<QString, QVariant> sums; // lower-case field name -> sum
    };
    // What open() of sql with keyField (empty: the first AUTO_INCREMENT column) and
    // maxKeyRows would read, and the sums of sumFields. Raises AppError when the query fails.
    static Opening readOpening(Database &db, const QString &sql, const QString &keyField, int maxKeyRows,
                               const QStringList &sumFields);
    // The same reading for this model's query on db (any thread: only settings are read).
    Opening readOpening(Database &db, const QStringList &sumFields) const
    {
        return readOpening(db, m_sql, m_wantedKey, m_maxKeyRows, sumFields);
    }
    // Opens with an opening read elsewhere; false, changing nothing, when it is not one of
    // this model's query read by key (the caller then opens as usual).
    bool openWith(const Opening &opening);
    void close();
    bool isOpen() const { return m_open; }
    bool isEmpty() const { return m_rowCount == 0; }

    // Rows per read block; the first block is read on open.
    void setBlockSize(int rows) { m_blockSize = qMax(16, rows); }
    int blockSize() const { return m_blockSize; }
    // Number of block reads made since open (for checks that reading stays lazy).
    int blockReads() const { return m_blockReads; }

    // The column whose values identify the rows; empty (the default): the first
    // AUTO_INCREMENT column of the result. Takes effect on the next open.
    void setKeyField(const QString &fieldName) { m_wantedKey = fieldName; }
    // The key blocks are read by since open; empty when they are read by offset.
    QString keyField() const { return m_byKey ? m_fields.value(m_keyColumn) : QString(); }
    bool readsByKey() const { return m_byKey; }
    // Largest result read by key (its keys are held in memory, 8 bytes a row).
    void setMaxKeyRows(int rows) { m_maxKeyRows = qMax(0, rows); }
    int maxKeyRows() const { return m_maxKeyRows; }

    const QStringList &fieldNames() const { return m_fields; }
    int fieldIndex(const QString &fieldName) const;
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &fieldName) const;
    // Sum of a numeric field over all rows of the query (SQL sum), for footers; kept
    // until the query is opened again.
    QVariant sumOf(const QString &fieldName) const;
    // Reads the sums of several fields in one statement (for a footer row), so the
    // following sumOf calls for them need no statement.
    void readSums(const QStringList &fieldNames) const;
    // First row whose field equals value, searching from hint outwards then all rows; -1 when none.
    int findRow(const QString &fieldName, const QVariant &value, int hint = 0) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Display text of a value as the grids show it (dates dd.MM.yyyy, times hh:mm:ss).
    static QString displayText(const QVariant &value);

    // The statement that reads rows offset .. offset+count-1 of sql.
    static QString windowSql(const QString &sql, qint64 offset, int count);
    // The statement that counts the rows of sql.
    static QString countSql(const QString &sql);
    // Whether sql can be read in windows (a SELECT statement).
    static bool isWindowable(const QString &sql);
    // Whether sql can be read by key: a SELECT without LIMIT, GROUP BY, HAVING,
    // DISTINCT or UNION at the top level and not ordered by column positions.
    static bool isKeyReadable(const QString &sql);
    // The statement that reads the key of every row of sql in its order (ties in key
    // order), at most maxRows + 1 of them.
    static QString keysSql(const QString &sql, const QString &keyField, int maxRows);
    // The statement that reads the rows of sql with the given keys (in any order).
    static QString keyWindowSql(const QString &sql, const QString &keyField, const QList<qint64> &keys);
    // The statement that sums the fields over the rows of sql.
    static QString sumsSql(const QString &sql, const QStringList &fieldNames);

private:
    void clearState();
    using Row = QList<QVariant>;
    using Block = QList<Row>;
    const Block *block(int index) const;
    // One block's rows; sql gets the statement, error the server's message when it fails.
    Block readBlockByOffset(int index, QString &sql, QString &error) const;
    Block readBlockByKey(int index, QString &sql, QString &error) const;
    void readAll();
    static int chooseKeyColumn(const QSqlRecord &record, const QString &wantedKey);
    static bool readKeys(Database &db, const QString &sql, const QString &keyField, int maxKeyRows,
                         QList<qint64> &keys);

    Database &m_db;
    QString m_sql;
    bool m_open = false;
    bool m_whole = false; // all rows in m_cache[0]
    int m_rowCount = 0;
    int m_blockSize = 200;
    int m_maxBlocks = 50;
    int m_maxKeyRows = 2000000;
    QString m_wantedKey;
    bool m_byKey = false;
    int m_keyColumn = -1;
    QList<qint64> m_keys; // the key of every row, in row order (reading by key)
    QStringList m_fields;
    mutable QHash<QString, QVariant> m_sums; // lower-case field name -> sum
    mutable QHash<int, Block> m_cache;
    mutable QList<int> m_recent; // most recently used block last
    mutable int m_blockReads = 0;
    mutable bool m_readFailed = false;
};
