#include "administration/reports/core/rowsource.h"

#include <QSqlRecord>

namespace reports {

QueryRowSource::QueryRowSource(QSqlQuery query) : m_query(std::move(query))
{
    const QSqlRecord record = m_query.record();
    for (int i = 0; i < record.count(); ++i)
        m_columns << record.fieldName(i);
}

QStringList QueryRowSource::columnNames() const
{
    return m_columns;
}

bool QueryRowSource::next()
{
    return m_query.isActive() && m_query.next();
}

QVariant QueryRowSource::value(int column) const
{
    return m_query.value(column);
}

VectorRowSource::VectorRowSource(QStringList columns, std::vector<std::vector<QVariant>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

bool VectorRowSource::next()
{
    if (m_current + 1 >= qsizetype(m_rows.size())) {
        m_current = qsizetype(m_rows.size());
        return false;
    }
    ++m_current;
    return true;
}

QVariant VectorRowSource::value(int column) const
{
    if (m_current < 0 || m_current >= qsizetype(m_rows.size()))
        return {};
    const auto &row = m_rows[size_t(m_current)];
    if (column < 0 || column >= int(row.size()))
        return {};
    return row[size_t(column)];
}

} // namespace reports
