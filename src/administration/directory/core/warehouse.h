#pragma once

#include <QDate>
#include <QString>

namespace directory {

// The equipment warehouse ("Склад материалов") and its equipment types. GUI-free.

// The window's list of items with their type names.
QString ScladListSql();

// One item as the item dialog changes it.
struct ScladEntry {
    QString name;
    QString serNo;
    QString markaEq;
    qint64 typeEq = 0;
    bool isPhone = false;
    QDate dataIn; // null: none (written as the zero date)
    QDate dataOut;
    QString inFrom;
    QString color;
    double cost = 0;
    QString nakladn;
    QString prim;
};

QString InsertScladSql(const ScladEntry &entry);
QString UpdateScladSql(const ScladEntry &entry, qint64 key);
QString DeleteScladSql(qint64 key);
QString DeleteScladQuestion(const QString &name);

// Equipment types.
QString TypeListSql();
QString TypePickSql();
QString InsertTypeSql(const QString &typeName);
QString UpdateTypeSql(const QString &typeName, qint64 key);
QString DeleteTypeSql(qint64 key);

// The prints: "Печать списка ТА" (printTA.frf) and "Поиск установленного оборудования"
// (printFind.frf); "Печать всего" (printSclad.frf) prints the window's own query.
QString PrintPhoneSetsSql();
QString PrintInstalledSql();

} // namespace directory
