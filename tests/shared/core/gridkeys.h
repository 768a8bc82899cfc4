#pragma once

// The table of a grid's query read by key: three thousand rows with gaps in the ids,
// groups whose names sort against their ids and unique amounts, made once per suite;
// every row as the server gives it and as a model gives it.

#include "shared/core/sqlgridmodel.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <ostream>

using Rows = QList<QVariantList>;

// How the model's order is compared with the plain query's.
enum class Compare {
    Exact,    // the order is fully determined: the same rows at the same positions
    Ties,     // equal sort values: the same values at each position, ties in key order
    SameRows, // no ORDER BY: the same rows, each once
};

struct KeyCase {
    const char *name;
    const char *sql;
    const char *wantedKey; // setKeyField; "" = found by the model
    const char *usedKey;   // the key the model reads by; "" = read by offset
    Compare compare;
    const char *sortField = ""; // for Ties
    bool descending = false;    // for Ties: the key runs the same way
};

inline void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class GridKeys : public DatabaseSuite, public ::testing::WithParamInterface<KeyCase> {
protected:
    static void SetUpTestSuite()
    {
        DatabaseSuite::SetUpTestSuite();
        if (!TestDatabase::available())
            return;
        // ids with gaps and not in the order of any sort column; seven groups whose
        // names sort against their ids; amounts unique (7919 and 3001 are coprime)
        db().ExecSql(QStringLiteral("create table key_t (id int not null auto_increment primary key, grp int, "
                                    "code int, name varchar(40), amount double)"));
        db().ExecSql(QStringLiteral("insert into key_t (id, grp, code, name, amount) select seq * 3, seq mod 7, "
                                    "10000 - seq, concat(\"Имя \", lpad(seq mod 500, 3, \"0\")), "
                                    "(seq * 7919 mod 3001) * 1.5 from seq_1_to_3000"));
        db().ExecSql(QStringLiteral("create table grp_t (id int primary key, title varchar(20))"));
        db().ExecSql(
            QStringLiteral("insert into grp_t select seq, concat(\"Группа \", char(75 - seq)) from seq_0_to_6"));
    }

    // Every row of sql as the server gives it.
    static Rows plainRows(const QString &sql)
    {
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, sql, true);
        Rows rows;
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i);
            rows << r;
        }
        return rows;
    }

    // Every row of the model, read from the far end first: the last row, the middle,
    // then from the end backwards.
    static Rows modelRows(const SqlGridModel &m)
    {
        Rows rows(m.rowCount());
        const auto read = [&](int row) {
            QVariantList r;
            for (int c = 0; c < m.columnCount(); ++c)
                r << m.value(row, c);
            rows[row] = r;
        };
        if (m.rowCount() > 0) {
            read(m.rowCount() - 1);
            read(m.rowCount() / 2);
        }
        for (int row = m.rowCount() - 1; row >= 0; --row)
            read(row);
        return rows;
    }

    static QList<qint64> column(const Rows &rows, int c)
    {
        QList<qint64> out;
        for (const QVariantList &r : rows)
            out << r.value(c).toLongLong();
        return out;
    }
};
