#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

// Header role that gives a column's field name (the name of the query's result column).
inline constexpr int FieldNameRole = Qt::UserRole + 101;

// The rows of a query for a grid, read lazily: the query's row count is asked once
// when it opens, and the rows are read in blocks (LIMIT windows) as the grid shows
// them, so a query of a million rows opens as fast as one of a hundred. Only a
// bounded number of blocks is kept in memory.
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
    void close();
    bool isOpen() const { return m_open; }
    bool isEmpty() const { return m_rowCount == 0; }

    // Rows per read block; the first block is read on open.
    void setBlockSize(int rows) { m_blockSize = qMax(16, rows); }
    int blockSize() const { return m_blockSize; }
    // Number of LIMIT reads made since open (for checks that reading stays lazy).
    int blockReads() const { return m_blockReads; }

    const QStringList &fieldNames() const { return m_fields; }
    int fieldIndex(const QString &fieldName) const;
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &fieldName) const;
    // Sum of a numeric field over all rows of the query (SQL sum), for footers.
    QVariant sumOf(const QString &fieldName) const;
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

private:
    void clearState();
    using Row = QList<QVariant>;
    using Block = QList<Row>;
    const Block *block(int index) const;
    void readAll();

    Database &m_db;
    QString m_sql;
    bool m_open = false;
    bool m_whole = false; // all rows in m_cache[0]
    int m_rowCount = 0;
    int m_blockSize = 200;
    int m_maxBlocks = 50;
    QStringList m_fields;
    mutable QHash<int, Block> m_cache;
    mutable QList<int> m_recent; // most recently used block last
    mutable int m_blockReads = 0;
    mutable bool m_readFailed = false;
};
