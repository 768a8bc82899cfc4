#pragma once

#include <QString>

class Database;

namespace rating {

// Rows gathered into multi-row INSERT statements: the statement's head ("insert into
// t (a, b) values ") once, then up to rowsPerStatement value lists "(...)".
class MultiRowInsert {
public:
    MultiRowInsert(Database &db, QString head, int rowsPerStatement = 2000);

    // Adds one value list; true when the statement is full and should be flushed.
    bool add(const QString &row);
    // Sends the gathered rows, if any; returns how many were sent.
    int flush();

private:
    Database &m_db;
    QString m_head;
    int m_perStatement;
    QString m_rows;
    int m_count = 0;
};

} // namespace rating
