#include "administration/browsing/core/blacklist.h"

#include "shared/core/database.h"

#include <QSqlQuery>

namespace browsing {

void BlackList::reload(Database &db)
{
    QSqlQuery q = db.newQuery();
    db.OpenSql(q, QStringLiteral("select trim(blackNum) from ats_blackList"), true);
    QStringList list;
    while (q.next())
        list << q.value(0).toString();
    q.finish();
    m_numbers = list;
    m_open = true;
}

void BlackList::close()
{
    m_numbers.clear();
    m_open = false;
}

bool BlackList::IsBlackListed(const QString &number) const
{
    return m_open && m_numbers.contains(number, Qt::CaseSensitive);
}

} // namespace browsing
