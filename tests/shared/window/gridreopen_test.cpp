// A grid over a query read by key: a refresh keeps the current row among equal sort values.
#include "../core/gridkeys.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"

#include <gtest/gtest.h>

TEST_F(GridKeys, RefreshKeepsTheRowAmongEqualSortValues)
{
    SqlGridModel m(db());
    m.setBlockSize(64);
    m.setObjectName(QStringLiteral("qrKeys"));
    m.setSql(QStringLiteral("select * from key_t order by grp desc"));
    m.open();
    ASSERT_TRUE(m.readsByKey());
    DataGrid grid;
    grid.setDataModel(&m);
    grid.setCurrentIndex(grid.model()->index(2500, 1));
    const qint64 id = m.value(2500, QStringLiteral("id")).toLongLong();
    const int grp = m.value(2500, QStringLiteral("grp")).toInt();

    // ten new rows sort before it: in front of all (a higher group) and among its equals (a higher id)
    db().ExecSql(QStringLiteral("insert into key_t (id, grp, code, name, amount) select 20000 + seq, if(seq < 5, 9, ") +
                 QString::number(grp) + QStringLiteral("), 20000 + seq, \"Новая\", seq from seq_0_to_9"));
    ReopenKeepingRow(m, &grid, QStringLiteral("id"), db().log());
    EXPECT_EQ(m.rowCount(), 3010);
    EXPECT_EQ(grid.currentIndex().row(), 2510);
    EXPECT_EQ(grid.currentIndex().column(), 1);
    EXPECT_EQ(m.value(2510, QStringLiteral("id")).toLongLong(), id);
    EXPECT_EQ(m.findRow(QStringLiteral("id"), id, 0), 2510);
    EXPECT_EQ(m.findRow(QStringLiteral("id"), 999999, 2510), -1);
    EXPECT_EQ(modelRows(m), plainRows(m.sql() + QStringLiteral(", id desc")));
    db().ExecSql(QStringLiteral("delete from key_t where id > 20000"));
}
