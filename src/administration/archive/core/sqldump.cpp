#include "administration/archive/core/sqldump.h"

#include "shared/core/apperror.h"
#include "shared/core/sqltext.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

namespace archive {

namespace {

bool isBinaryType(const QString &type)
{
    static const QSet<QString> types = {QStringLiteral("binary"),       QStringLiteral("varbinary"),
                                        QStringLiteral("tinyblob"),     QStringLiteral("blob"),
                                        QStringLiteral("mediumblob"),   QStringLiteral("longblob"),
                                        QStringLiteral("geometry"),     QStringLiteral("point"),
                                        QStringLiteral("linestring"),   QStringLiteral("polygon"),
                                        QStringLiteral("multipoint"),   QStringLiteral("multilinestring"),
                                        QStringLiteral("multipolygon"), QStringLiteral("geometrycollection")};
    return types.contains(type);
}

bool isNumberType(const QString &type)
{
    static const QSet<QString> types = {
        QStringLiteral("tinyint"), QStringLiteral("smallint"), QStringLiteral("mediumint"), QStringLiteral("int"),
        QStringLiteral("integer"), QStringLiteral("bigint"),   QStringLiteral("decimal"),   QStringLiteral("numeric"),
        QStringLiteral("double"),  QStringLiteral("real"),     QStringLiteral("year")};
    return types.contains(type);
}

bool isTimeType(const QString &type)
{
    return type == QLatin1String("date") || type == QLatin1String("datetime") || type == QLatin1String("timestamp") ||
           type == QLatin1String("time");
}

QString identifierList(const QList<DumpColumn> &columns)
{
    QStringList names;
    for (const DumpColumn &c : columns)
        names << SqlIdentifier(c.name);
    return names.join(QLatin1Char(','));
}

} // namespace

QString ValueLiteralExpression(const DumpColumn &column)
{
    const QString c = SqlIdentifier(column.name);
    const QString type = column.dataType.toLower();
    if (isBinaryType(type))
        return QStringLiteral("if(%1 is null,'NULL',concat('X''',hex(%1),''''))").arg(c);
    if (type == QLatin1String("bit"))
        return QStringLiteral("if(%1 is null,'NULL',concat('b''',bin(%1+0),''''))").arg(c);
    // A float printed as a float keeps only about 6 digits; as a double (which holds it
    // exactly) it loads back to the same float.
    if (type == QLatin1String("float"))
        return QStringLiteral("ifnull(%1+0e0,'NULL')").arg(c);
    if (isNumberType(type))
        return QStringLiteral("ifnull(%1,'NULL')").arg(c);
    if (isTimeType(type))
        return QStringLiteral("quote(%1)").arg(c);
    // Texts, enums and sets as their stored bytes in their own character set: a
    // conversion would turn a byte that the character set leaves undefined (0x98 in
    // cp1251) into "?".
    static const QRegularExpression charsetName(QStringLiteral("^[a-z0-9_]+$"));
    const QString charset = column.charset.toLower();
    if (charsetName.match(charset).hasMatch() && charset != QLatin1String("binary"))
        return QStringLiteral("if(%1 is null,'NULL',concat('_%2 X''',hex(%1),''''))").arg(c, charset);
    // The rest (types of no character set) as text in the dump's character set.
    return QStringLiteral("quote(convert(%1 using utf8mb4))").arg(c);
}

QString PageSelectText(const QString &table, const QList<DumpColumn> &columns, const QList<DumpColumn> &key,
                       const QStringList &after, qint64 offset, int limit)
{
    QStringList values;
    for (const DumpColumn &c : columns)
        values << ValueLiteralExpression(c);
    QString sql = QStringLiteral("select cast(concat('(',concat_ws(',',") + values.join(QLatin1Char(',')) +
                  QStringLiteral("),')') as binary)");
    for (const DumpColumn &k : key)
        sql += QLatin1Char(',') + ValueLiteralExpression(k);
    sql += QStringLiteral(" from ") + SqlIdentifier(table);
    if (key.isEmpty())
        return sql + QStringLiteral(" limit ") + QString::number(offset) + QLatin1Char(',') + QString::number(limit);
    if (!after.isEmpty()) {
        // (a,b) > (x,y) spelt out, so that the server reads a range of the primary key.
        QStringList either;
        for (qsizetype i = 0; i < key.size() && i < after.size(); ++i) {
            QStringList all;
            for (qsizetype j = 0; j < i; ++j)
                all << SqlIdentifier(key[j].name) + QLatin1Char('=') + after[j];
            all << SqlIdentifier(key[i].name) + QLatin1Char('>') + after[i];
            either << QLatin1Char('(') + all.join(QStringLiteral(" and ")) + QLatin1Char(')');
        }
        sql += QStringLiteral(" where ") + either.join(QStringLiteral(" or "));
    }
    return sql + QStringLiteral(" order by ") + identifierList(key) + QStringLiteral(" limit ") +
           QString::number(limit);
}

QByteArray DumpHeaderText(const QString &database, const QDateTime &taken)
{
    return (QStringLiteral("-- Talvora: copy of the database ") + SqlIdentifier(database) +
            QStringLiteral(" in one consistent snapshot, ") + taken.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
            QStringLiteral("\n"
                           "set names utf8mb4;\n"
                           "set time_zone='+00:00';\n"
                           "set foreign_key_checks=0;\n"
                           "set unique_checks=0;\n"
                           "set sql_mode='NO_AUTO_VALUE_ON_ZERO';\n"
                           "set sql_notes=0;\n"))
        .toUtf8();
}

QByteArray DumpFooterText()
{
    return QByteArrayLiteral("set foreign_key_checks=1;\nset unique_checks=1;\n-- end of the copy\n");
}

QByteArray TableHeadText(const QString &table, const QString &createStatement)
{
    return (QStringLiteral("\ndrop table if exists ") + SqlIdentifier(table) + QStringLiteral(";\n") + createStatement +
            QStringLiteral(";\n"))
        .toUtf8();
}

QByteArray InsertHeadText(const QString &table, const QList<DumpColumn> &columns)
{
    return (QStringLiteral("INSERT INTO ") + SqlIdentifier(table) + QStringLiteral(" (") + identifierList(columns) +
            QStringLiteral(") VALUES "))
        .toUtf8();
}

SnapshotDump::SnapshotDump(Database &db, int pageRows, qsizetype statementBytes)
    : m_db(db), m_pageRows(qMax(1, pageRows)), m_statementBytes(qMax<qsizetype>(1, statementBytes))
{
}

SnapshotDump::~SnapshotDump()
{
    if (m_open) {
        try {
            m_db.ExecSql(QStringLiteral("rollback"));
        } catch (...) {
            // The snapshot ends with the connection anyway.
        }
    }
}

QList<TableFacts> SnapshotDump::begin(const std::function<void(int done, int total)> &progress)
{
    // Timestamps go out as UTC and the dump says so; texts in utf8mb4.
    m_db.ExecSql(QStringLiteral("set names utf8mb4"));
    m_db.ExecSql(QStringLiteral("set time_zone='+00:00'"));
    m_db.ExecSql(QStringLiteral("set session transaction isolation level repeatable read"));
    m_db.ExecSql(QStringLiteral("start transaction with consistent snapshot"));
    m_open = true;
    m_taken = QDateTime::currentDateTime();
    // Everything below reads the snapshot; each table read keeps its structure from
    // changing until the snapshot ends.
    const QStringList names = BaseTables(m_db);
    QList<TableFacts> facts;
    m_tables.clear();
    for (const QString &name : names) {
        Table t;
        t.name = name;
        QSqlQuery q = m_db.newQuery();
        m_db.OpenSql(q, QStringLiteral("show create table ") + SqlIdentifier(name), true);
        if (!q.next())
            throw AppError(QStringLiteral("нет описания таблицы ") + name, ErrorKind::Other);
        t.create = q.value(1).toString();
        q.finish();
        facts << ReadTableFacts(m_db, name);
        m_db.OpenSql(q,
                     QStringLiteral("select column_name, lower(data_type), extra, character_set_name from "
                                    "information_schema.columns where table_schema=database() and table_name=") +
                         SqlQuote(name) + QStringLiteral(" order by ordinal_position"),
                     true);
        while (q.next()) {
            const QString extra = q.value(2).toString().toUpper();
            // Computed columns are computed again when the rows are loaded.
            if (extra.contains(QLatin1String("GENERATED")) || extra.contains(QLatin1String("PERSISTENT")) ||
                extra == QLatin1String("VIRTUAL"))
                continue;
            t.columns << DumpColumn{q.value(0).toString(), q.value(1).toString(), q.value(3).toString()};
        }
        q.finish();
        if (t.columns.isEmpty())
            throw AppError(QStringLiteral("нет столбцов таблицы ") + name, ErrorKind::Other);
        m_db.OpenSql(q,
                     QStringLiteral("select s.column_name, lower(c.data_type), c.character_set_name from "
                                    "information_schema.statistics s "
                                    "join information_schema.columns c on c.table_schema=s.table_schema and "
                                    "c.table_name=s.table_name and c.column_name=s.column_name where "
                                    "s.table_schema=database() and s.table_name=") +
                         SqlQuote(name) + QStringLiteral(" and s.index_name='PRIMARY' order by s.seq_in_index"),
                     true);
        while (q.next())
            t.key << DumpColumn{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
        q.finish();
        m_tables << t;
        if (progress)
            progress(int(facts.size()), int(names.size()));
    }
    return facts;
}

bool SnapshotDump::readPage()
{
    const Table &t = m_tables[m_table];
    m_rows.clear();
    m_row = 0;
    QSqlQuery q = m_db.newQuery();
    m_db.OpenSql(q, PageSelectText(t.name, t.columns, t.key, m_after, m_offset, m_pageRows), true);
    QStringList last;
    while (q.next()) {
        m_rows.push_back(q.value(0).toByteArray());
        if (!t.key.isEmpty()) {
            last.clear();
            for (qsizetype i = 0; i < t.key.size(); ++i)
                last << q.value(int(i + 1)).toString();
        }
    }
    q.finish();
    m_offset += qint64(m_rows.size());
    if (!last.isEmpty())
        m_after = last;
    m_lastPage = qsizetype(m_rows.size()) < m_pageRows;
    return !m_rows.empty();
}

QByteArray SnapshotDump::next()
{
    if (!m_headerDone) {
        m_headerDone = true;
        return DumpHeaderText(m_db.databaseName(), m_taken);
    }
    while (m_table < m_tables.size()) {
        const Table &t = m_tables[m_table];
        if (!m_tableStarted) {
            m_tableStarted = true;
            m_lastPage = false;
            m_offset = 0;
            m_after.clear();
            m_rows.clear();
            m_row = 0;
            return TableHeadText(t.name, t.create);
        }
        if (m_row >= m_rows.size() && (m_lastPage || !readPage())) {
            ++m_table;
            m_tableStarted = false;
            continue;
        }
        QByteArray text = InsertHeadText(t.name, t.columns);
        bool first = true;
        // At least one row, however long the statement gets.
        while (first || text.size() < m_statementBytes) {
            if (m_row >= m_rows.size() && (m_lastPage || !readPage()))
                break;
            if (!first && text.size() + m_rows[m_row].size() >= m_statementBytes)
                break;
            if (!first)
                text += ',';
            text += m_rows[m_row];
            m_rows[m_row].clear();
            ++m_row;
            first = false;
        }
        text += ";\n";
        return text;
    }
    if (!m_footerDone) {
        m_footerDone = true;
        return DumpFooterText();
    }
    return {};
}

void SnapshotDump::finish()
{
    if (m_open) {
        m_open = false;
        m_db.ExecSql(QStringLiteral("commit"));
    }
}

} // namespace archive
