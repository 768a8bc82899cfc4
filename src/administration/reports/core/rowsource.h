#pragma once

// The rows a report is filled from, read once and in order.

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace reports {

class RowSource {
public:
    virtual ~RowSource() = default;
    // The column names as the query gives them.
    virtual QStringList columnNames() const = 0;
    // Moves to the next row (the first on the first call); false after the last.
    virtual bool next() = 0;
    // A column of the current row.
    virtual QVariant value(int column) const = 0;
};

// Rows of an executed query, in order. The query must be forward-only when it runs
// (Database::OpenSql makes it so), so that Qt keeps no copy of the rows read; the MariaDB
// driver still receives the whole result before the first row (about 600 bytes a call):
// a file of any length reads its rows through OpenStoredRows (reportjob.h) instead.
// `QSqlQuery q = db.newQuery(); db.OpenSql(q, sql, true);`.
class QueryRowSource : public RowSource {
public:
    explicit QueryRowSource(QSqlQuery query);
    QStringList columnNames() const override;
    bool next() override;
    QVariant value(int column) const override;

private:
    QSqlQuery m_query;
    QStringList m_columns;
};

// The rows of another source, counted as they are read (an empty report, the rows of
// a command-line run). The count is shared so that it outlives the source, which the
// layout owns.
class CountingRowSource : public RowSource {
public:
    explicit CountingRowSource(std::unique_ptr<RowSource> rows) : m_rows(std::move(rows)) {}
    QStringList columnNames() const override { return m_rows->columnNames(); }
    bool next() override
    {
        const bool more = m_rows->next();
        if (more)
            ++*m_count;
        return more;
    }
    QVariant value(int column) const override { return m_rows->value(column); }
    std::shared_ptr<const qint64> counter() const { return m_count; }

private:
    std::unique_ptr<RowSource> m_rows;
    std::shared_ptr<qint64> m_count = std::make_shared<qint64>(0);
};

// Rows held in memory (tests, benchmarks, small lists made by the program).
class VectorRowSource : public RowSource {
public:
    VectorRowSource(QStringList columns, std::vector<std::vector<QVariant>> rows);
    QStringList columnNames() const override { return m_columns; }
    bool next() override;
    QVariant value(int column) const override;

private:
    QStringList m_columns;
    std::vector<std::vector<QVariant>> m_rows;
    qsizetype m_current = -1;
};

} // namespace reports
