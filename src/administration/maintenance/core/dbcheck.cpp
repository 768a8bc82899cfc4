#include "administration/maintenance/core/dbcheck.h"

#include "administration/browsing/core/calllist.h"
#include "shared/core/database.h"
#include "shared/core/schema.h"
#include "shared/core/sqltext.h"

#include <QSqlQuery>
#include <QVariant>

namespace maintenance {

namespace {

struct TableInfo {
    QString name;
    QString engine;
};

QList<TableInfo> listTables(Database &db)
{
    QList<TableInfo> tables;
    QSqlQuery query = db.newQuery();
    db.OpenSql(query, QStringLiteral("show table status"), true);
    while (query.next())
        tables << TableInfo{query.value(QStringLiteral("Name")).toString(),
                            query.value(QStringLiteral("Engine")).toString()};
    return tables;
}

// Runs a table statement (CHECK, REPAIR, OPTIMIZE, ANALYZE) and returns its result rows.
QList<CheckRow> tableStatement(Database &db, const QString &sql)
{
    QList<CheckRow> rows;
    QSqlQuery query = db.newQuery();
    db.OpenSql(query, sql, true);
    while (query.next())
        rows << CheckRow{query.value(QStringLiteral("Msg_type")).toString(),
                         query.value(QStringLiteral("Msg_text")).toString()};
    return rows;
}

struct EmployeeCheck {
    const char *condition;
    const char *heading;
};

const EmployeeCheck kEmployeeChecks[] = {
    {"doljnost=0", "Не указана должность для тел. номеров:"},
    {"division=0", "Не указан отдел для тел. номеров:"},
    {"departm=0", "Не указан департамент для тел. номеров:"},
    {"Org=0", "Не указана организация для тел. номеров:"},
};

} // namespace

bool CheckReport::allSound() const
{
    for (const TableProblem &p : problems)
        if (!p.mended)
            return false;
    return true;
}

QString CheckReport::text() const
{
    QString text;
    if (!problems.isEmpty()) {
        text += QStringLiteral("Проверка нашла неисправности в таблицах:\r\n");
        for (const TableProblem &p : problems)
            text += p.table + QStringLiteral(": ") + p.message +
                    (p.mended ? QStringLiteral(" - исправлено (") + p.action + QLatin1Char(')')
                              : QStringLiteral(" - не исправлено (") + p.action + QLatin1Char(')')) +
                    QStringLiteral("\r\n");
    }
    return text + employees;
}

bool EngineRepairs(const QString &engine)
{
    static const QStringList repairing = {QStringLiteral("MyISAM"), QStringLiteral("Aria"), QStringLiteral("ARCHIVE"),
                                          QStringLiteral("CSV")};
    return repairing.contains(engine, Qt::CaseInsensitive);
}

bool CheckRowsSound(const QList<CheckRow> &rows)
{
    if (rows.isEmpty())
        return false;
    for (const CheckRow &row : rows)
        if (row.msgType.compare(QLatin1String("error"), Qt::CaseInsensitive) == 0)
            return false;
    // The last row is the verdict: "OK", "Table is already up to date" or, for a view
    // or an engine without a check, a note.
    const CheckRow &last = rows.last();
    if (last.msgType.compare(QLatin1String("status"), Qt::CaseInsensitive) != 0)
        return last.msgType.compare(QLatin1String("note"), Qt::CaseInsensitive) == 0;
    return last.msgText.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0 ||
           last.msgText.compare(QLatin1String("Table is already up to date"), Qt::CaseInsensitive) == 0;
}

QString CheckRowsMessage(const QList<CheckRow> &rows)
{
    QStringList texts;
    for (const CheckRow &row : rows)
        if (row.msgType.compare(QLatin1String("note"), Qt::CaseInsensitive) != 0 &&
            row.msgText.compare(QLatin1String("OK"), Qt::CaseInsensitive) != 0)
            texts << row.msgText;
    return texts.isEmpty() ? QStringLiteral("нет ответа проверки") : texts.join(QStringLiteral("; "));
}

QString EmployeesWithoutReferences(Database &db)
{
    QString report;
    for (const EmployeeCheck &check : kEmployeeChecks) {
        const QString condition = QString::fromLatin1(check.condition);
        if (db.SelectInt(QStringLiteral("select count(id_people) from ats_people where ") + condition) > 0)
            report += QString::fromUtf8(check.heading) + QStringLiteral("\r\n") +
                      db.SelectColumnList(QStringLiteral("select ext from ats_people where ") + condition,
                                          QStringLiteral("ext")) +
                      QStringLiteral("\r\n");
    }
    return report;
}

CheckReport CheckDatabase(Database &db, UserRight right, const std::function<void(int done, int total)> &progress)
{
    RequireAdministrator(right);
    CheckReport report;
    const QList<TableInfo> tables = listTables(db);
    report.tables = int(tables.size());
    for (int i = 0; i < tables.size(); ++i) {
        if (progress)
            progress(i + 1, report.tables);
        const QString name = SqlIdentifier(tables[i].name);
        const QList<CheckRow> rows = tableStatement(db, QStringLiteral("CHECK TABLE ") + name);
        if (CheckRowsSound(rows)) {
            if (!tables[i].engine.isEmpty()) // a view has no engine and no statistics
                tableStatement(db, QStringLiteral("ANALYZE TABLE ") + name);
            continue;
        }
        TableProblem problem;
        problem.table = tables[i].name;
        problem.message = CheckRowsMessage(rows);
        problem.action =
            (EngineRepairs(tables[i].engine) ? QStringLiteral("REPAIR TABLE ") : QStringLiteral("OPTIMIZE TABLE ")) +
            name;
        tableStatement(db, problem.action);
        problem.mended = CheckRowsSound(tableStatement(db, QStringLiteral("CHECK TABLE ") + name));
        report.problems << problem;
    }
    if (progress)
        progress(0, report.tables);
    report.employees = EmployeesWithoutReferences(db);
    return report;
}

void ClearAllCallTables(Database &db, UserRight right)
{
    RequireAdministrator(right);
    ClearWorkTable(db, right);
    db.ExecSql(QStringLiteral("truncate table ats_cdr"));
}

void ClearWorkTable(Database &db, UserRight right)
{
    browsing::EmptyCallTable(db, right);
}

void UpgradeStructure(Database &db, UserRight right)
{
    RequireAdministrator(right);
    schema::UpgradeRepair(db);
}

} // namespace maintenance
