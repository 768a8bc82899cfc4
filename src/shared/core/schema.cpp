#include "shared/core/schema.h"

#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/sqltext.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace schema {
namespace {

// One upgrade step: a test of the schema and the statements to run when it says so.
struct Step {
    enum class When {
        TableMissing,
        ColumnMissing,
        ColumnPresent,
        IndexMissing,
        NamedIndexMissing,
        ColumnNarrower,
        IndexLacksColumn
    };
    When when;
    const char *table;
    const char *column; // unused for TableMissing; the index name for NamedIndexMissing and IndexLacksColumn
    QStringList statements;
    int width = 0;                // ColumnNarrower: the characters the column must hold
    const char *indexColumn = ""; // IndexLacksColumn: the column the index must hold
};

const QString kDefaultFormula = QStringLiteral("((Cena/60)*sec+(cenaMestn/60)*sec+(Cena/2))*1.2");

Step roomTable()
{
    return {Step::When::TableMissing,
            "room",
            "",
            {QStringLiteral("create table room (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, name varchar(100) null) "
                            "ENGINE=InnoDB DEFAULT CHARSET=cp1251"),
             QStringLiteral("insert into room (name) values (\"Приёмная\")")}};
}

Step addColumn(const char *table, const char *column, const char *definition)
{
    return {Step::When::ColumnMissing,
            table,
            column,
            {QStringLiteral("alter table %1 add %2 %3")
                 .arg(QLatin1String(table), QLatin1String(column), QString::fromUtf8(definition))}};
}

Step changeDouble(const char *column)
{
    return {Step::When::ColumnPresent,
            "phonemask",
            column,
            {QStringLiteral("alter table phonemask CHANGE %1 %1 double not null default \"0\"")
                 .arg(QLatin1String(column))}};
}

Step index(const char *table, const char *column)
{
    return {Step::When::IndexMissing, table, column, {}};
}

// The call list's covering index: the period, then every column the list's joins,
// organisation condition and seconds footer read (the same in the base schema). The
// money stays out: the rating rewrites it on every call, and an index entry moved per
// rated call costs the rating run far more than the rows read for the money footer.
Step phoneCallListIndex()
{
    return {
        Step::When::NamedIndexMissing,
        "ats_phone",
        "call_list",
        {QStringLiteral("alter table ats_phone add index call_list (ats_DateTime, org, departm, division, owner_ext, "
                        "id_room, doljnost, tarPlan, id_mask, SpeakTimeSec)")}};
}

// One row per call in ats_cdr: a unique key over the columns of the collector's
// duplicate test, so that collectors writing at the same moment (to one server or to
// different nodes of a cluster) store a line sent twice only once. The direction is one
// of them: an incoming and an outgoing call of the same minute, extension, duration and
// number are two calls. Rows stored twice before the key existed are removed first,
// keeping of each call the row the import has taken (else the oldest), so that no call
// is imported again. A key of an older version without the direction is made again.
Step cdrCallOnce()
{
    return {
        Step::When::IndexLacksColumn,
        "ats_cdr",
        "call_once",
        {QStringLiteral(
             "delete c from ats_cdr c join ats_cdr k on k.ats_DateTime=c.ats_DateTime and k.IntNumb=c.IntNumb and "
             "k.secFromATS=c.secFromATS and k.CallNumb=c.CallNumb and k.IncomingMark=c.IncomingMark and "
             "k.id_cdr<>c.id_cdr where "
             "(exists (select 1 from ats_phone p where p.id_ats_cdr=k.id_cdr) > "
             "exists (select 1 from ats_phone p where p.id_ats_cdr=c.id_cdr)) or "
             "(exists (select 1 from ats_phone p where p.id_ats_cdr=k.id_cdr) = "
             "exists (select 1 from ats_phone p where p.id_ats_cdr=c.id_cdr) and k.id_cdr<c.id_cdr)"),
         QStringLiteral("alter table ats_cdr drop index if exists call_once, add unique key call_once (ats_DateTime, "
                        "IntNumb, secFromATS, CallNumb, IncomingMark)")},
        0,
        "IncomingMark"};
}

// The lease that lets one import run at a time, also through different nodes of a
// cluster (rating::ImportLease): one row, free while its holder is empty or it expired.
Step importLease()
{
    return {Step::When::TableMissing,
            "ats_import_lease",
            "",
            {QStringLiteral("create table if not exists ats_import_lease (id TINYINT NOT NULL PRIMARY KEY, holder "
                            "VARCHAR(100) NOT NULL DEFAULT \"\", expires DATETIME NOT NULL DEFAULT \"2000-01-01 "
                            "00:00:00\") ENGINE=InnoDB DEFAULT CHARSET=cp1251"),
             QStringLiteral("insert ignore into ats_import_lease (id) values (1)")}};
}

// What an import needs to bind only new calls and the calls a change of the directory
// concerns: the calls of an internal number, an organisation and a position found
// through an index (departments and divisions have theirs). One statement, so that the
// table is read once however many of them are missing.
QList<Step> phoneBindingIndexes()
{
    const QString statement = QStringLiteral(
        "alter table ats_phone add index if not exists IntNumb (IntNumb), add index if not exists org (org), "
        "add index if not exists doljnost (doljnost)");
    QList<Step> steps;
    for (const char *name : {"IntNumb", "org", "doljnost"})
        steps.append({Step::When::NamedIndexMissing, "ats_phone", name, {statement}});
    return steps;
}

// What the last binding of the import saw (rating::RunImport): the employees and the
// ids of the organisations, departments, divisions and positions, the last call it
// bound, and the calls written since by others than the import (rating's binding) that
// the next import binds again. Without its one state row the next import binds every call.
QList<Step> bindingState()
{
    auto table = [](const char *name, const char *columns) {
        return Step{Step::When::TableMissing,
                    name,
                    "",
                    {QStringLiteral("create table if not exists %1 (%2) ENGINE=InnoDB DEFAULT CHARSET=cp1251")
                         .arg(QLatin1String(name), QLatin1String(columns))}};
    };
    return {table("ats_bind_state", "id TINYINT NOT NULL PRIMARY KEY, last_phone INT NOT NULL DEFAULT \"0\", "
                                    "rated TINYINT NOT NULL DEFAULT \"0\""),
            table("ats_bind_people", "ext INT NOT NULL PRIMARY KEY, id_people INT NOT NULL DEFAULT \"0\", org INT "
                                     "NOT NULL DEFAULT \"0\", departm INT NOT NULL DEFAULT \"0\", division INT NOT "
                                     "NULL DEFAULT \"0\", doljnost INT NOT NULL DEFAULT \"0\", id_room INT NOT NULL "
                                     "DEFAULT \"0\""),
            table("ats_bind_refs", "kind TINYINT NOT NULL, id INT NOT NULL, PRIMARY KEY (kind, id)"),
            table("ats_bind_pending", "id_phone INT NOT NULL PRIMARY KEY")};
}

Step peopleRoom()
{
    return addColumn("ats_people", "id_room", "int not null default \"0\"");
}
Step templateDisa()
{
    return addColumn("ats_template", "disa_sec", "varchar(10) not null default \"0,0\"");
}
Step templateClip()
{
    return addColumn("ats_template", "clip", "varchar(10) not null default \"0,0\"");
}

// Positions of up to three digits each ("106,10", "999,999"): older databases keep the
// position texts in varchar(5), which cuts "106,10" to "106,1".
QList<Step> templatePositionWidths()
{
    QList<Step> steps;
    for (const char *column : {"ats_Date", "ats_Time", "IntNumb", "LineNumb", "CallNumb", "IncomingMark", "SpeakTime",
                               "accountCode", "ats_money", "disa_sec", "clip"})
        steps.append({Step::When::ColumnNarrower,
                      "ats_template",
                      column,
                      {QStringLiteral("alter table ats_template modify %1 varchar(10) not null default \"0,0\"")
                           .arg(QLatin1String(column))},
                      7});
    return steps;
}

// What a template says of its PBX beyond the positions: the marks of the call
// directions, its date format and its shortest record; and what a call keeps of the
// printed extension and of the DDI number.
QList<Step> templateMarks()
{
    return {addColumn("ats_template", "IncomingMarks", "varchar(100) not null default \"\""),
            addColumn("ats_template", "OutgoingMarks", "varchar(100) not null default \"\""),
            addColumn("ats_template", "DdiMarks", "varchar(100) not null default \"\""),
            addColumn("ats_template", "DateFormat", "int not null default \"-1\""),
            addColumn("ats_template", "MinLineLength", "int not null default \"60\""),
            addColumn("ats_template", "TimeIsEnd", "tinyint not null default \"0\"")};
}
// Delimited records (comma-separated call records of IP PBXes): the kind of a template,
// its separator and how it tells the direction of a call.
QList<Step> templateDelimited()
{
    return {addColumn("ats_template", "RecordKind", "tinyint not null default \"0\""),
            addColumn("ats_template", "FieldSeparator", "varchar(10) not null default \",\""),
            addColumn("ats_template", "DirectionRule", "tinyint not null default \"0\""),
            addColumn("ats_template", "InternalDigits", "varchar(10) not null default \"\"")};
}
QList<Step> cdrPrintedExtension()
{
    return {addColumn("ats_cdr", "IntNumbText", "varchar(10) not null default \"\""),
            addColumn("ats_cdr", "DdiNumb", "varchar(25) not null default \"\"")};
}
Step cdrDisa()
{
    return addColumn("ats_cdr", "disa_sec", "double not null default \"0\"");
}
Step phoneDisa()
{
    return addColumn("ats_phone", "disa_sec", "double not null default \"0\"");
}
Step phoneRoom()
{
    return addColumn("ats_phone", "id_room", "int not null default \"0\"");
}
Step phoneLineOrig()
{
    return addColumn("ats_phone", "Line_Numb_orig", "varchar(25) not null default \"\"");
}
Step phoneMoneyTarif()
{
    return addColumn("ats_phone", "moneyTarif", "double not null default \"0\"");
}
Step maskFormula()
{
    return {Step::When::ColumnMissing,
            "phonemask",
            "formula",
            {QStringLiteral("alter table phonemask add formula varchar(255) not null default \"") + kDefaultFormula +
             QLatin1Char('"')}};
}
Step maskZone()
{
    return addColumn("phonemask", "id_zone", "integer not null default \"0\"");
}

// Older databases keep the login password in a short text column; a password hash (up
// to 127 characters) cut to its width would never verify and would lock the user out.
Step peoplePwdWidth()
{
    return {Step::When::ColumnNarrower,
            "ats_people",
            "pwd",
            {QStringLiteral("alter table ats_people modify pwd varchar(255) not null default \"\"")},
            128};
}

// The characters a column holds, from its type as "show fields" gives it: N of
// char(N), varchar(N), binary(N) and varbinary(N); -1 for the text types and any
// other type without a length.
int typeWidth(const QString &type)
{
    static const QRegularExpression sized(QStringLiteral("^(?:var)?(?:char|binary)\\((\\d+)\\)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = sized.match(type.trimmed());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The width of table.column; -1 when it has no length or the column is missing.
int columnWidth(Database &db, const QString &table, const QString &column)
{
    QSqlQuery query = db.newQuery();
    db.OpenSql(query,
               QStringLiteral("show fields from ") + table + QStringLiteral(" like \"") + column + QLatin1Char('"'),
               true);
    return query.next() ? typeWidth(query.value(QStringLiteral("Type")).toString()) : -1;
}

// Whether the named index of table holds column.
bool indexHoldsColumn(Database &db, const QString &table, const QString &index, const QString &column)
{
    return db.SelectInt(QStringLiteral("select count(*) from information_schema.statistics where "
                                       "table_schema=database() and table_name=") +
                        SqlQuote(table) + QStringLiteral(" and index_name=") + SqlQuote(index) +
                        QStringLiteral(" and column_name=") + SqlQuote(column)) > 0;
}

// Runs the steps in order; the first failure raises AppError with the server's message.
void runSteps(Database &db, const QList<Step> &steps)
{
    for (const Step &step : steps) {
        const QString table = QLatin1String(step.table);
        const QString column = QLatin1String(step.column);
        switch (step.when) {
        case Step::When::TableMissing:
            if (db.TableExists(table))
                continue;
            break;
        case Step::When::ColumnMissing:
            if (db.ColumnExists(table, column))
                continue;
            break;
        case Step::When::ColumnPresent:
            if (!db.ColumnExists(table, column))
                continue;
            break;
        case Step::When::IndexMissing:
            db.EnsureIndex(table, column);
            continue;
        case Step::When::NamedIndexMissing:
            if (db.IndexExists(table, column))
                continue;
            break;
        case Step::When::ColumnNarrower: {
            const int width = columnWidth(db, table, column);
            if (width < 0 || width >= step.width)
                continue;
            break;
        }
        case Step::When::IndexLacksColumn:
            if (db.IndexExists(table, column) && indexHoldsColumn(db, table, column, QLatin1String(step.indexColumn)))
                continue;
            break;
        }
        for (const QString &sql : step.statements)
            db.ExecSql(sql);
    }
}

// The tables of this database on which the connection's own account holds rights of its
// own (lower case); empty for an account with rights on the whole database or server.
QStringList tablesGrantedOneByOne(Database &db)
{
    QSqlQuery q = db.newQuery();
    db.OpenSql(q,
               QStringLiteral("select distinct lower(TABLE_NAME) from information_schema.TABLE_PRIVILEGES where "
                              "TABLE_SCHEMA=database() and GRANTEE=concat(\"'\", substring_index(current_user(), "
                              "'@', 1), \"'@'\", substring_index(current_user(), '@', -1), \"'\")"),
               true);
    QStringList tables;
    while (q.next())
        tables << q.value(0).toString();
    return tables;
}

} // namespace

bool UpgradeAtStart(Database &db)
{
    try {
        runSteps(db, QList<Step>{roomTable(), peopleRoom(), templateDisa(), templateClip(), phoneDisa(), phoneRoom(),
                                 index("ats_phone", "id_room"), phoneCallListIndex(), phoneLineOrig(),
                                 phoneMoneyTarif(), maskFormula(), peoplePwdWidth(), cdrCallOnce(), importLease()} +
                         templatePositionWidths() + templateMarks() + templateDelimited() + cdrPrintedExtension() +
                         phoneBindingIndexes() + bindingState());
        return true;
    } catch (const AppError &e) {
        db.log().dated(QStringLiteral(", Ошибка № 433329 ") + e.text());
        return false;
    }
}

bool UpgradeCollector(Database &db)
{
    try {
        // The columns the collector writes come before the key, which may take long on a
        // large table: should the key fail, the calls are still stored.
        QList<Step> steps = QList<Step>{templateClip(), cdrDisa(), templateDisa(), phoneDisa()} +
                            templatePositionWidths() + templateMarks() + templateDelimited() + cdrPrintedExtension() +
                            QList<Step>{cdrCallOnce()};
        // The collector's own account is granted table by table: a step on a table it was
        // not granted (the calls of the administration program) is left to that program's
        // upgrade. An account with rights on the whole database runs every step.
        const QStringList granted = tablesGrantedOneByOne(db);
        if (!granted.isEmpty())
            steps.erase(std::remove_if(steps.begin(), steps.end(),
                                       [&granted](const Step &step) {
                                           return step.when != Step::When::TableMissing &&
                                                  !granted.contains(QString::fromLatin1(step.table).toLower());
                                       }),
                        steps.end());
        runSteps(db, steps);
        return true;
    } catch (const AppError &e) {
        db.log().dated(QStringLiteral(", Ошибка № 488-500 ") + e.text());
        return false;
    }
}

void UpgradeRepair(Database &db)
{
    try {
        runSteps(db, QList<Step>{roomTable(),
                                 peopleRoom(),
                                 index("ats_people", "id_room"),
                                 cdrDisa(),
                                 templateDisa(),
                                 templateClip(),
                                 phoneDisa(),
                                 phoneRoom(),
                                 index("ats_phone", "id_room"),
                                 phoneCallListIndex(),
                                 phoneLineOrig(),
                                 phoneMoneyTarif(),
                                 changeDouble("costDay"),
                                 maskFormula(),
                                 maskZone(),
                                 changeDouble("costNight"),
                                 changeDouble("costMestDay"),
                                 changeDouble("costMestNight"),
                                 peoplePwdWidth(),
                                 cdrCallOnce(),
                                 importLease()} +
                         templatePositionWidths() + templateMarks() + templateDelimited() + cdrPrintedExtension() +
                         phoneBindingIndexes() + bindingState());
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("Ошибка № 345456 ") + e.text(), e.kind());
    }
}

void WidenPasswordColumn(Database &db)
{
    runSteps(db, {peoplePwdWidth()});
}

void EnsureImportLease(Database &db)
{
    for (const QString &sql : importLease().statements)
        db.ExecSql(sql);
}

QStringList SplitSqlScript(const QString &script)
{
    QStringList statements;
    QString current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line.remove(QLatin1Char('\r'));
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--")) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        current += line + QLatin1Char('\n');
        if (trimmed.endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            statements << current.trimmed();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

QString BaseSchemaPath()
{
    const QString installed = apphome::FindShippedFile(QStringLiteral("sql/cdr-schema.sql"));
    if (QFileInfo::exists(installed))
        return installed;
    return QStringLiteral(PBX_SOURCE_DIR "/sql/cdr-schema.sql");
}

void RunSqlScript(Database &db, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Не удалось открыть файл \"%1\": %2").arg(path, file.errorString()),
                       ErrorKind::FileIo);
    const QStringList statements = SplitSqlScript(QString::fromUtf8(file.readAll()));
    for (const QString &sql : statements)
        db.ExecSql(sql);
}

} // namespace schema
