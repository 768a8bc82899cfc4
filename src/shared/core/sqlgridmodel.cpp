#include "shared/core/sqlgridmodel.h"

#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/gridsort.h"
#include "shared/core/sqltext.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

#include <algorithm>

SqlGridModel::SqlGridModel(Database &db, QObject *parent) : QAbstractTableModel(parent), m_db(db) {}

namespace {

// The statement without surrounding blanks and a closing semicolon, ready to be wrapped.
QString bareStatement(const QString &sql)
{
    QString text = sql.trimmed();
    // Repeated, so that "select 1 ; ;" loses both semicolons; one left in the text would break the
    // parentheses put around it.
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    return text;
}

// The statement split at its top-level ORDER BY: the text before it and the terms after "by"
// (empty when there is none).
void splitOrder(const QString &text, QString &body, QString &order)
{
    const qsizetype at = FindTopLevelKeyword(text, QStringLiteral("order"));
    if (at < 0) {
        body = text;
        order.clear();
        return;
    }
    body = text.left(at).trimmed();
    // Five characters for "order", then the blanks or line breaks, then two for "by".
    qsizetype by = at + 5;
    while (by < text.size() && text[by].isSpace())
        ++by;
    order = text.mid(by + 2).trimmed();
}

// Whether a term of the ORDER BY list is a column position ("order by 2"): the position
// would name another column in the statement that reads the keys.
bool ordersByPosition(const QString &order)
{
    int depth = 0;
    QChar quote;
    bool termStart = true;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const QChar c = order[i];
        if (!quote.isNull()) {
            // A backslash hides the next character in ' and " strings but is an ordinary character
            // inside backticks. A doubled quote closes and reopens the string at once, so it needs
            // no case of its own.
            if (c == QLatin1Char('\\') && quote != QLatin1Char('`'))
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (termStart && c.isSpace())
            continue;
        // Only the first character of a term is tested: "name, 2" is caught at the 2, while the
        // comma in "left(name, 2)" lies at depth 1 and starts no term.
        if (termStart && depth == 0 && c.isDigit())
            return true;
        termStart = false;
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`'))
            quote = c;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            depth = qMax(0, depth - 1);
        else if (c == QLatin1Char(',') && depth == 0)
            termStart = true;
    }
    return false;
}

// Whether the last term of an ORDER BY list sorts descending.
bool endsDescending(const QString &order)
{
    static const QString desc = QStringLiteral("desc");
    if (!order.endsWith(desc, Qt::CaseInsensitive))
        return false;
    if (order.size() == desc.size())
        return false;
    // The character before "desc" tells the keyword from the end of a name: "price desc" sorts
    // descending, "price_desc" is a column sorted ascending.
    const QChar before = order[order.size() - desc.size() - 1];
    return !before.isLetterOrNumber() && before != QLatin1Char('_') && before != QLatin1Char('`');
}

} // namespace

bool SqlGridModel::isKeyReadable(const QString &sql)
{
    if (!isWindowable(sql))
        return false;
    const QString text = bareStatement(sql);
    // keysSql moves everything after "order by" outside the parentheses and appends the key to it,
    // so a LIMIT there would end up in the middle of the sort list. For a statement refused here
    // open() counts the rows and reads them by offset.
    for (const char *word : {"limit", "group", "having", "distinct", "distinctrow", "union"})
        if (FindTopLevelKeyword(text, QLatin1String(word)) >= 0)
            return false;
    QString body, order;
    splitOrder(text, body, order);
    return !ordersByPosition(order);
}

QString SqlGridModel::keysSql(const QString &sql, const QString &keyField, int maxRows)
{
    QString body, order;
    splitOrder(bareStatement(sql), body, order);
    // The sort terms are resolved against grid_rows, not the inner tables. A term such as
    // "p.name", or a column the statement does not select, makes the server refuse the query;
    // readKeys then returns false and open() falls back to counting.
    const QString key = QStringLiteral("grid_rows.") + SqlIdentifier(keyField);
    // The line break before the closing parenthesis keeps a "--" comment at the end of the
    // statement from swallowing it.
    QString text =
        QStringLiteral("select ") + key + QStringLiteral(" from (\n") + body + QStringLiteral("\n) as grid_rows");
    if (!order.isEmpty()) // equal sort values in key order, the key running the same way as the last term
        text += QStringLiteral("\norder by ") + order + QStringLiteral("\n, ") + key +
                (endsDescending(order) ? QStringLiteral(" desc") : QStringLiteral(" asc"));
    // One key more than allowed tells a full list from one that is too long: with maxRows 1000 the
    // server may send 1001, and the last makes readKeys give up. The sum is made in 64 bits so
    // that the largest int cannot overflow.
    return text + QStringLiteral("\nlimit ") + QString::number(qint64(maxRows) + 1);
}

// The statement's ORDER BY is dropped because the rows may come back in any order: readBlockByKey
// puts each at the place of its key.
QString SqlGridModel::keyWindowSql(const QString &sql, const QString &keyField, const QList<qint64> &keys)
{
    QString body, order;
    splitOrder(bareStatement(sql), body, order);
    QString list;
    list.reserve(keys.size() * 8);
    for (qint64 k : keys) {
        if (!list.isEmpty())
            list += QLatin1Char(',');
        list += QString::number(k);
    }
    // "in ()" is a syntax error, while "in (null)" matches no row.
    if (list.isEmpty())
        list = QStringLiteral("null");
    return QStringLiteral("select * from (\n") + body + QStringLiteral("\n) as grid_rows where grid_rows.") +
           SqlIdentifier(keyField) + QStringLiteral(" in (") + list + QLatin1Char(')');
}

// Result column i is the sum of fieldNames[i], which readSums relies on. The list must not be
// empty, or nothing would stand between "select" and "from".
QString SqlGridModel::sumsSql(const QString &sql, const QStringList &fieldNames)
{
    QString sums;
    for (const QString &f : fieldNames)
        sums +=
            (sums.isEmpty() ? QStringLiteral("sum(") : QStringLiteral(", sum(")) + SqlIdentifier(f) + QLatin1Char(')');
    return QStringLiteral("select ") + sums + QStringLiteral(" from (") + bareStatement(sql) +
           QStringLiteral("\n) as grid_rows");
}

bool SqlGridModel::isWindowable(const QString &sql)
{
    const QString t = sql.trimmed();
    // The word must end after six characters, so "selection" is refused, and so is "select*from
    // t". Statements that do not begin with the word, such as "show fields", are refused too;
    // open() reads all of these whole.
    return t.startsWith(QLatin1String("select"), Qt::CaseInsensitive) && (t.size() == 6 || t[6].isSpace());
}

QString SqlGridModel::countSql(const QString &sql)
{
    return QStringLiteral("select count(*) from (") + bareStatement(sql) + QStringLiteral("\n) as grid_rows");
}

QString SqlGridModel::windowSql(const QString &sql, qint64 offset, int count)
{
    const QString limit =
        QStringLiteral("limit ") + QString::number(offset) + QStringLiteral(", ") + QString::number(count);
    const QString text = bareStatement(sql);
    // A second LIMIT cannot follow the statement's own, so the statement is wrapped and the window
    // counts within its rows: for "... limit 50", offset 40 and count 20 give the last ten.
    if (FindTopLevelKeyword(text, QStringLiteral("limit")) >= 0)
        return QStringLiteral("select * from (") + text + QStringLiteral("\n) as grid_rows ") + limit;
    return text + QLatin1Char('\n') + limit;
}

// Changes the row and column counts, so it must run between beginResetModel and endResetModel. The
// statement, m_blockReads and m_readFailed are left alone; open() resets the last two.
void SqlGridModel::clearState()
{
    m_open = false;
    m_whole = false;
    m_byKey = false;
    m_keyColumn = -1;
    m_keys.clear();
    m_rowCount = 0;
    m_fields.clear();
    m_sums.clear();
    m_cache.clear();
    m_recent.clear();
}

int SqlGridModel::chooseKeyColumn(const QSqlRecord &record, const QString &wantedKey)
{
    // an integer column whose name no other column of the result has
    const auto usable = [&](int column) {
        switch (record.field(column).metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            break;
        default:
            return false;
        }
        for (int i = 0; i < record.count(); ++i)
            if (i != column && record.fieldName(i).compare(record.fieldName(column), Qt::CaseInsensitive) == 0)
                return false;
        return true;
    };
    if (!wantedKey.isEmpty()) {
        for (int i = 0; i < record.count(); ++i)
            if (record.fieldName(i).compare(wantedKey, Qt::CaseInsensitive) == 0)
                return usable(i) ? i : -1;
        return -1;
    }
    for (int i = 0; i < record.count(); ++i)
        if (record.field(i).isAutoValue() && usable(i))
            return i;
    return -1;
}

// The keys of all rows in order; false (nothing kept) when the statement fails, a key is
// not an integer or repeats, or there are more than m_maxKeyRows rows.
bool SqlGridModel::readKeys(Database &db, const QString &sql, const QString &keyField, int maxKeyRows,
                            QList<qint64> &result)
{
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    if (!q.exec(keysSql(sql, keyField, maxKeyRows)))
        return false;
    QList<qint64> keys;
    if (q.size() > 0)
        keys.reserve(q.size());
    while (q.next()) {
        bool ok = false;
        const QVariant v = q.value(0);
        const qint64 k = v.toLongLong(&ok);
        if (!ok || v.isNull() || keys.size() >= maxKeyRows)
            return false;
        keys << k;
    }
    QList<qint64> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return false;
    result = std::move(keys);
    return true;
}

SqlGridModel::Opening SqlGridModel::readOpening(Database &db, const QString &sql, const QString &keyField,
                                                int maxKeyRows, const QStringList &sumFields)
{
    Opening opening;
    opening.sql = sql;
    if (!isWindowable(sql))
        return opening;
    QSqlQuery head(db.connection());
    head.setForwardOnly(true);
    if (!head.exec(windowSql(sql, 0, 0)))
        throw AppError(QStringLiteral("Ошибка № 129 ") + Database::errorMessage(head.lastError()));
    const QSqlRecord rec = head.record();
    for (int i = 0; i < rec.count(); ++i)
        opening.fields << rec.fieldName(i);
    head.finish();
    const int key = isKeyReadable(sql) ? chooseKeyColumn(rec, keyField) : -1;
    if (key < 0 || !readKeys(db, sql, opening.fields[key], maxKeyRows, opening.keys))
        return opening;
    opening.keyColumn = key;
    QStringList wanted;
    for (const QString &f : sumFields) {
        for (const QString &field : std::as_const(opening.fields))
            if (field.compare(f, Qt::CaseInsensitive) == 0 && !wanted.contains(field)) {
                wanted << field;
                break;
            }
    }
    if (!wanted.isEmpty()) {
        QSqlQuery q(db.connection());
        q.setForwardOnly(true);
        const bool ok = q.exec(sumsSql(sql, wanted)) && q.next();
        if (ok) // a failed sum is read again by the model when asked for
            for (int i = 0; i < wanted.size(); ++i)
                opening.sums.insert(wanted[i].toLower(), q.value(i));
    }
    return opening;
}

bool SqlGridModel::openWith(const Opening &opening)
{
    if (opening.keyColumn < 0 || opening.sql != m_sql || opening.keyColumn >= opening.fields.size())
        return false;
    beginResetModel();
    clearState();
    m_blockReads = 0;
    m_readFailed = false;
    m_fields = opening.fields;
    m_keys = opening.keys;
    m_sums = opening.sums;
    m_byKey = true;
    m_keyColumn = opening.keyColumn;
    m_rowCount = int(m_keys.size());
    m_open = true;
    endResetModel();
    return true;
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
            // The field names, from an empty window (also proves the window form works).
            // Counting may fail where reading works (duplicate column names in a
            // derived table): then the rows are read whole, without a log entry.
            QSqlQuery head(m_db.connection());
            head.setForwardOnly(true);
            if (head.exec(windowSql(m_sql, 0, 0))) {
                const QSqlRecord rec = head.record();
                for (int i = 0; i < rec.count(); ++i)
                    m_fields << rec.fieldName(i);
                head.finish();
                const int key = isKeyReadable(m_sql) ? chooseKeyColumn(rec, m_wantedKey) : -1;
                if (key >= 0 && readKeys(m_db, m_sql, m_fields[key], m_maxKeyRows, m_keys)) {
                    m_byKey = true;
                    m_keyColumn = key;
                    m_rowCount = int(m_keys.size());
                    counted = true;
                } else {
                    QSqlQuery count(m_db.connection());
                    count.setForwardOnly(true);
                    if (count.exec(countSql(m_sql)) && count.next()) {
                        m_rowCount = count.value(0).toInt();
                        counted = true;
                    }
                }
            }
        }
        if (!counted)
            readAll();
        m_open = true;
    } catch (...) {
        clearState();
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
    // open() may have filled the names already from the empty window.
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
    // The whole result is stored as block 0 whatever its length. It is not entered in m_recent, so
    // it is never dropped to make room.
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

// The pointer leads into the cache, and a later call may drop or move that entry, so use it before
// asking for another block.
const SqlGridModel::Block *SqlGridModel::block(int index) const
{
    if (m_whole)
        return &m_cache[0];
    auto it = m_cache.find(index);
    if (it != m_cache.end()) {
        // m_recent runs from the longest unused block to the latest. Reading cells of the same
        // block again and again leaves the list untouched.
        if (m_recent.isEmpty() || m_recent.last() != index) {
            m_recent.removeOne(index);
            m_recent << index;
        }
        return &it.value();
    }
    QString sql, error;
    Block rows = m_byKey ? readBlockByKey(index, sql, error) : readBlockByOffset(index, sql, error);
    ++m_blockReads;
    // The block of a failed read is cached like any other, so the statement is not sent again for
    // each of its cells. m_readFailed limits the log to one entry until the next open().
    if (!error.isEmpty()) {
        if (!m_readFailed) // one entry, not one per painted cell
            m_db.log().dated(QStringLiteral(", Ошибка № 4, ") + sql + QStringLiteral(", ") + error);
        m_readFailed = true;
    }
    // Makes room first: with m_maxBlocks 3 and m_recent 4, 0, 1, loading block 2 drops block 4 and
    // leaves 0, 1, 2. m_maxBlocks must be at least 1, since at 0 the loop would take from an empty
    // list.
    while (m_recent.size() >= m_maxBlocks)
        m_cache.remove(m_recent.takeFirst());
    m_recent << index;
    return &m_cache.insert(index, rows).value();
}

SqlGridModel::Block SqlGridModel::readBlockByOffset(int index, QString &sql, QString &error) const
{
    Block rows;
    QSqlQuery q(m_db.connection());
    q.setForwardOnly(true);
    // Widened before multiplying, so that a high block number cannot overflow int. With 200 rows a
    // block, block 3 reads "limit 600, 200".
    sql = windowSql(m_sql, qint64(index) * m_blockSize, m_blockSize);
    if (!q.exec(sql)) {
        error = Database::errorMessage(q.lastError());
        return rows;
    }
    const int n = q.record().count();
    while (q.next()) {
        Row r;
        r.reserve(n);
        for (int i = 0; i < n; ++i)
            r << q.value(i);
        rows << r;
    }
    return rows;
}

// The rows of the block by their keys, each at its place; a row gone since the keys
// were read stays empty.
SqlGridModel::Block SqlGridModel::readBlockByKey(int index, QString &sql, QString &error) const
{
    const qint64 first = qint64(index) * m_blockSize;
    // The last block may be short: of 450 keys with 200 a block, block 2 starts at 400 and has 50.
    // A block past the end gives a number of zero or less and comes back empty without a query.
    const int n = int(qMin<qint64>(m_blockSize, m_keys.size() - first));
    Block rows(qMax(0, n));
    if (n <= 0)
        return rows;
    const QList<qint64> keys = m_keys.mid(first, n);
    // Maps each key to its row in the block, as the server need not return rows in the order of
    // the "in" list.
    QHash<qint64, int> place;
    place.reserve(n);
    for (int i = 0; i < n; ++i)
        place.insert(keys[i], i);
    QSqlQuery q(m_db.connection());
    q.setForwardOnly(true);
    sql = keyWindowSql(m_sql, m_fields[m_keyColumn], keys);
    if (!q.exec(sql)) {
        error = Database::errorMessage(q.lastError());
        return rows;
    }
    const int columns = q.record().count();
    while (q.next()) {
        // "select *" keeps the column order of the statement, so the key's position found in
        // open() holds here too.
        const auto at = place.constFind(q.value(m_keyColumn).toLongLong());
        if (at == place.constEnd())
            continue;
        Row &r = rows[at.value()];
        r.reserve(columns);
        for (int i = 0; i < columns; ++i)
            r << q.value(i);
    }
    return rows;
}

// Names are compared without regard to case; when two columns share one, the first is taken.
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
    // With 200 rows a block, row 450 is row 50 of block 2. A result read whole uses the row number
    // as it stands.
    const Block *b = block(m_whole ? 0 : row / m_blockSize);
    const int r = m_whole ? row : row % m_blockSize;
    // A block can be shorter than expected after a failed read or when rows have gone since the
    // count, and a row missing by key has no columns. Such cells read as empty.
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
    // Summed here because the server may have refused this statement inside parentheses. Nulls and
    // text that is not a number add 0.
    if (m_whole) {
        double sum = 0;
        for (const Row &r : m_cache[0])
            sum += r.value(col).toDouble();
        return sum;
    }
    const QString name = m_fields[col].toLower();
    auto it = m_sums.constFind(name);
    if (it != m_sums.constEnd())
        return it.value();
    // Costs one statement for this field alone; calling readSums first with several fields gets
    // them all in one.
    readSums({m_fields[col]});
    return m_sums.value(name);
}

void SqlGridModel::readSums(const QStringList &fieldNames) const
{
    if (!m_open || m_whole)
        return;
    QStringList wanted;
    for (const QString &f : fieldNames) {
        const int col = fieldIndex(f);
        // Skips unknown fields, repeated ones and those already asked for. A failed sum is stored
        // as an empty value, so it counts as asked for and is not sent again.
        if (col >= 0 && !m_sums.contains(m_fields[col].toLower()) && !wanted.contains(m_fields[col]))
            wanted << m_fields[col];
    }
    if (wanted.isEmpty())
        return;
    QSqlQuery q(m_db.connection());
    q.setForwardOnly(true);
    const bool ok = q.exec(sumsSql(m_sql, wanted)) && q.next();
    for (int i = 0; i < wanted.size(); ++i) // a failed sum stays empty until the next open
        m_sums.insert(wanted[i].toLower(), ok ? q.value(i) : QVariant());
}

int SqlGridModel::findRow(const QString &fieldName, const QVariant &wanted, int hint) const
{
    const int col = fieldIndex(fieldName);
    if (col < 0 || m_rowCount == 0)
        return -1;
    // Brings any hint into the list, such as -1 or the old number of a row after the list has
    // shrunk. The bounds are valid because an empty model has already returned.
    hint = qBound(0, hint, m_rowCount - 1);
    bool isNumber = false;
    const qint64 number = wanted.toLongLong(&isNumber);
    if (m_byKey && col == m_keyColumn) { // the keys are at hand: no rows need reading
        if (!isNumber)
            return -1;
        // Searches outwards from the hint: from 10 it looks at 10, 11, 9, 12, 8 and so on, up to
        // m_blockSize - 1 rows away.
        for (int d = 0; d < m_blockSize; ++d) {
            if (hint + d < m_rowCount && m_keys[hint + d] == number)
                return hint + d;
            if (d > 0 && hint - d >= 0 && m_keys[hint - d] == number)
                return hint - d;
        }
        return int(m_keys.indexOf(number));
    }
    // Compared as text, so the number 5 finds "5" whatever type the column has.
    const QString key = wanted.toString();
    auto matches = [&](int row) { return value(row, col).toString() == key; };
    // near the old position first: after a reopen the row has usually not moved far
    for (int d = 0; d < m_blockSize; ++d) {
        if (hint + d < m_rowCount && matches(hint + d))
            return hint + d;
        if (d > 0 && hint - d >= 0 && matches(hint - d))
            return hint - d;
    }
    // May load every block in turn and push the cached ones out, so a value that is not there is
    // the costliest to look for.
    for (int row = 0; row < m_rowCount; ++row)
        if (matches(row))
            return row;
    return -1;
}

int SqlGridModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows; Qt expects 0 below a valid index.
    return parent.isValid() ? 0 : m_rowCount;
}

int SqlGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QString SqlGridModel::displayText(const QVariant &v)
{
    // Tested first, as a null number would otherwise be shown as 0.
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
        // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 shows as 0.3, and the C
        // locale keeps "." as the decimal separator.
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
    // The value with its own type, so that a date stays a date instead of the text shown.
    case Qt::EditRole:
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
