#include "administration/rating/core/multirowinsert.h"

#include "shared/core/database.h"

namespace rating {

MultiRowInsert::MultiRowInsert(Database &db, QString head, int rowsPerStatement)
    : m_db(db), m_head(std::move(head)), m_perStatement(rowsPerStatement)
{
}

bool MultiRowInsert::add(const QString &row)
{
    if (m_count > 0)
        m_rows += QLatin1Char(',');
    m_rows += row;
    return ++m_count >= m_perStatement;
}

int MultiRowInsert::flush()
{
    if (m_count == 0)
        return 0;
    m_db.ExecSql(m_head + m_rows);
    const int sent = m_count;
    m_rows.clear();
    m_count = 0;
    return sent;
}

} // namespace rating
