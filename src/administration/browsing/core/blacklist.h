#pragma once

#include <QString>
#include <QStringList>

class Database;

namespace browsing {

// The black list the call list highlights by (ats_blackList): the trimmed numbers as
// of the last reload. It is reloaded at start, after a reconnect and after the
// black-list editor adds or edits a number; a deletion counts from the next reload.
class BlackList {
public:
    // Reads the list anew; raises AppError (logged by db) when the query fails.
    void reload(Database &db);
    void close();
    // False while the list is closed; otherwise whether number equals one of the
    // numbers exactly (case-sensitive, not trimmed).
    bool IsBlackListed(const QString &number) const;

private:
    bool m_open = false;
    QStringList m_numbers;
};

} // namespace browsing
