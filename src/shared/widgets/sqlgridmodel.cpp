/*
 * Serves the rows of an SQL query to a table view, fetching them in blocks as cells are asked for.
 * open() counts the rows and learns the field names, or falls back to readAll(), which keeps the
 * complete result as block 0. Cell requests go from data() through value() to block(), which
 * answers from the cache or runs one LIMIT query and drops the least recently used block when the
 * cache is full. Because painting calls const methods, the cache and its usage list are changed
 * from const code. The statement set by setSql() takes effect for the rows only after open().
 */
#include "sqlgridmodel.h"

#include "apperror.h"
#include "database.h"
#include "gridsort.h"
#include "sqltext.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

SqlGridModel::SqlGridModel(Database &db, QObject *parent) : QAbstractTableModel(parent), m_db(db) {}

namespace {

// The statement without surrounding blanks and a closing semicolon, ready to be wrapped.
QString bareStatement(const QString &sql)
{
    // Repeats the trim after each semicolon, so "select 1 ; ;" becomes "select 1". A semicolon
    // left inside the parentheses of a derived table would be a syntax error.
    QString text = sql.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    return text;
}

} // namespace

bool SqlGridModel::isWindowable(const QString &sql)
{
    // The character after the word is checked so that "selection" does not pass, and the size test
    // keeps t[6] in range when the text is just "select". Anything else, such as a statement that
    // opens with a parenthesis, is read whole.
    const QString t = sql.trimmed();
    return t.startsWith(QLatin1String("select"), Qt::CaseInsensitive) &&
           (t.size() == 6 || t[6].isSpace());
}

QString SqlGridModel::countSql(const QString &sql)
{
    // The line break before the parenthesis ends a trailing "--" comment in the statement, which
    // would otherwise swallow the closing part. The other wrapped statements here do the same.
    return QStringLiteral("select count(*) from (") + bareStatement(sql) + QStringLiteral("\n) as grid_rows");
}

QString SqlGridModel::windowSql(const QString &sql, qint64 offset, int count)
{
    // The offset comes first, then the count: block 2 with 200 rows per block gives "limit 400,
    // 200".
    const QString limit = QStringLiteral("limit ") + QString::number(offset) + QStringLiteral(", ") + QString::number(count);
    const QString text = bareStatement(sql);
    // A statement with its own outer LIMIT cannot take a second one, so it becomes a derived table
    // and the window is cut from its already limited rows. A LIMIT inside a subquery does not
    // count as top level.
    if (FindTopLevelKeyword(text, QStringLiteral("limit")) >= 0)
        return QStringLiteral("select * from (") + text + QStringLiteral("\n) as grid_rows ") + limit;
    return text + QLatin1Char('\n') + limit;
}

void SqlGridModel::clearState()
{
    // Callers must bracket this with beginResetModel and endResetModel. The read counter and the
    // failure flag are left alone, so blockReads() still answers after close(); open() resets
    // both.
    m_open = false;
    m_whole = false;
    m_rowCount = 0;
    m_fields.clear();
    m_cache.clear();
    m_recent.clear();
}

void SqlGridModel::open()
{
    beginResetModel();
    clearState();
    m_blockReads = 0;
    m_readFailed = false;
    try {
        bool counted = false;
        if (isWindowable(m_sql)) {
            // Counting may fail where reading works (duplicate column names in a
            // derived table): then the rows are read whole, without a log entry.
            QSqlQuery count(m_db.connection());
            count.setForwardOnly(true);
            if (count.exec(countSql(m_sql)) && count.next()) {
                m_rowCount = count.value(0).toInt();
                counted = true;
                // the field names, from an empty window (also proves the window form works)
                QSqlQuery head(m_db.connection());
                head.setForwardOnly(true);
                // A window of zero rows still describes its columns. If it fails, the count is
                // discarded and readAll() sets the row count again.
                if (head.exec(windowSql(m_sql, 0, 0))) {
                    const QSqlRecord rec = head.record();
                    for (int i = 0; i < rec.count(); ++i)
                        m_fields << rec.fieldName(i);
                } else {
                    counted = false;
                }
            }
        }
        if (!counted)
            readAll();
        m_open = true;
    } catch (...) {
        // The reset has to be ended before the exception leaves, or attached views would stay in
        // the middle of a reset. m_open is still false, so the model ends up closed and empty.
        m_rowCount = 0;
        m_fields.clear();
        m_cache.clear();
        endResetModel();
        throw;
    }
    endResetModel();
}

void SqlGridModel::readAll()
{
    QSqlQuery q = m_db.newQuery();
    m_db.OpenSql(q, m_sql, true);
    const QSqlRecord rec = q.record();
    m_fields.clear();
    for (int i = 0; i < rec.count(); ++i)
        m_fields << rec.fieldName(i);
    Block rows;
    while (q.next()) {
        Row r;
        r.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            r << q.value(i);
        rows << r;
    }
    // From here on block() ignores its index and value() uses the row number directly, without
    // dividing by the block size.
    m_whole = true;
    m_rowCount = int(rows.size());
    m_cache.insert(0, rows);
}

void SqlGridModel::close()
{
    beginResetModel();
    clearState();
    endResetModel();
}

const SqlGridModel::Block *SqlGridModel::block(int index) const
{
    // The returned pointer refers into the hash, so it holds only until the next call that inserts
    // or removes a block; value() copies its cell out at once.
    if (m_whole)
        return &m_cache[0];
    auto it = m_cache.find(index);
    if (it != m_cache.end()) {
        // Moves the block to the end of the usage list. The check on the last entry skips the list
        // work in the usual case of many cells read from one block.
        if (m_recent.isEmpty() || m_recent.last() != index) {
            m_recent.removeOne(index);
            m_recent << index;
        }
        return &it.value();
    }
    Block rows;
    QSqlQuery q(m_db.connection());
    q.setForwardOnly(true);
    const QString sql = windowSql(m_sql, qint64(index) * m_blockSize, m_blockSize);
    ++m_blockReads;
    if (!q.exec(sql)) {
        if (!m_readFailed) // one entry, not one per painted cell
            m_db.log().dated(QStringLiteral(", Ошибка № 4, ") + sql + QStringLiteral(", ") + Database::errorMessage(q.lastError()));
        m_readFailed = true;
    } else {
        const int n = q.record().count();
        while (q.next()) {
            Row r;
            r.reserve(n);
            for (int i = 0; i < n; ++i)
                r << q.value(i);
            rows << r;
        }
    }
    // Makes room before inserting, so at most m_maxBlocks blocks are held: 50 blocks of 200 rows
    // are 10,000 rows. A failed read is cached as an empty block too, which stops every repaint
    // from running the query again while that block stays cached.
    while (m_recent.size() >= m_maxBlocks)
        m_cache.remove(m_recent.takeFirst());
    m_recent << index;
    return &m_cache.insert(index, rows).value();
}

int SqlGridModel::fieldIndex(const QString &fieldName) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant SqlGridModel::value(int row, int column) const
{
    if (!m_open || row < 0 || row >= m_rowCount || column < 0 || column >= m_fields.size())
        return {};
    // With 200 rows per block, row 450 is row 50 of block 2. The block size therefore has to stay
    // the same while blocks are cached.
    const Block *b = block(m_whole ? 0 : row / m_blockSize);
    const int r = m_whole ? row : row % m_blockSize;
    // A block can be shorter than the row count promises, after a failed read or when rows
    // vanished since the count; such cells are empty.
    if (r >= b->size() || column >= b->at(r).size())
        return {};
    return b->at(r).at(column);
}

QVariant SqlGridModel::value(int row, const QString &fieldName) const
{
    return value(row, fieldIndex(fieldName));
}

QVariant SqlGridModel::sumOf(const QString &fieldName) const
{
    const int col = fieldIndex(fieldName);
    if (!m_open || col < 0)
        return {};
    // With all rows in memory the sum is made here, and values that are not numbers add 0.
    // Otherwise the database adds up the whole query, so no blocks are loaded; a failed query
    // gives an invalid value.
    if (m_whole) {
        double sum = 0;
        for (const Row &r : m_cache[0])
            sum += r.value(col).toDouble();
        return sum;
    }
    QSqlQuery q(m_db.connection());
    q.setForwardOnly(true);
    const QString sql = QStringLiteral("select sum(") + SqlIdentifier(fieldName) + QStringLiteral(") from (") +
                        bareStatement(m_sql) + QStringLiteral("\n) as grid_rows");
    if (q.exec(sql) && q.next())
        return q.value(0);
    return {};
}

int SqlGridModel::findRow(const QString &fieldName, const QVariant &wanted, int hint) const
{
    const int col = fieldIndex(fieldName);
    if (col < 0 || m_rowCount == 0)
        return -1;
    // Values are compared as text, so a number matches its string form, and a null matches an
    // empty string.
    const QString key = wanted.toString();
    auto matches = [&](int row) { return value(row, col).toString() == key; };
    // The earlier test for zero rows matters here, as the upper bound would otherwise be -1.
    hint = qBound(0, hint, m_rowCount - 1);
    // near the old position first: after a reopen the row has usually not moved far
    for (int d = 0; d < m_blockSize; ++d) {
        // From hint 10 the order is 10, 11, 9, 12, 8 and so on, up to one block size away. The
        // full scan below may read every block of the query.
        if (hint + d < m_rowCount && matches(hint + d))
            return hint + d;
        if (d > 0 && hint - d >= 0 && matches(hint - d))
            return hint - d;
    }
    for (int row = 0; row < m_rowCount; ++row)
        if (matches(row))
            return row;
    return -1;
}

int SqlGridModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets 0, as Qt expects of table models.
    return parent.isValid() ? 0 : m_rowCount;
}

int SqlGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QString SqlGridModel::displayText(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3. The C
        // locale keeps the decimal point whatever the system settings are.
        return QLocale::c().toString(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

QVariant SqlGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return displayText(value(index.row(), index.column()));
    case Qt::EditRole:
        // The edit role hands out the raw value with its type, while the display role gives
        // formatted text.
        return value(index.row(), index.column());
    default:
        return {};
    }
}

QVariant SqlGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;
        return {};
    }
    if (section < 0 || section >= m_fields.size())
        return {};
    if (role == Qt::DisplayRole || role == FieldNameRole || role == Qt::ToolTipRole)
        return m_fields[section];
    return {};
}
