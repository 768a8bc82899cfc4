#include "administration/maintenance/core/sqlscript.h"

#include "administration/browsing/core/calllist.h"
#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/cp1251.h"
#include "shared/core/database.h"
#include "shared/core/sqltext.h"

#include <QSqlError>
#include <QSqlQuery>

namespace maintenance {

namespace {

// "--" starts a comment only when a blank or a control character (or the end) follows it,
// as the server reads it: "1--1" is a subtraction.
bool dashComment(const QString &text, qsizetype i)
{
    if (text[i] != QLatin1Char('-') || i + 1 >= text.size() || text[i + 1] != QLatin1Char('-'))
        return false;
    return i + 2 >= text.size() || text[i + 2].isSpace() || text[i + 2].category() == QChar::Other_Control;
}

// Whether a piece holds something besides blanks and comments.
bool hasStatement(const QString &piece)
{
    const qsizetype n = piece.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = piece[i];
        if (c.isSpace())
            continue;
        const QChar next = i + 1 < n ? piece[i + 1] : QChar();
        if (c == QLatin1Char('#') || dashComment(piece, i)) {
            while (i < n && piece[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = piece.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 1;
            continue;
        }
        return true;
    }
    return false;
}

} // namespace

namespace {

// The line (from 1) of position i.
int lineAt(const QString &text, qsizetype i)
{
    return int(QStringView(text).left(i).count(QLatin1Char('\n'))) + 1;
}

// Walks text as the server reads it: quoted texts ('...', "...", `...`, backslash
// escapes and doubled quotes inside), comments ("-- " and # to the line end, /* ... */).
// Calls `plain` for every character outside them; raises AppError for a quote or a
// comment that is not closed.
void scanSql(const QString &text, const std::function<void(qsizetype i)> &plain,
             const std::function<void(qsizetype i)> &executableComment = {})
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const qsizetype open = i;
            bool closed = false;
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('\\') && c != QLatin1Char('`')) {
                    i += 2;
                    continue;
                }
                if (text[i] == c) {
                    ++i;
                    closed = true;
                    break;
                }
                ++i;
            }
            if (!closed)
                throw AppError(QStringLiteral("Не закрыта кавычка ") + c + QStringLiteral(" (строка ") +
                                   QString::number(lineAt(text, open)) + QLatin1Char(')'),
                               ErrorKind::Other);
            continue; // a doubled quote opens the next quoted text at once: the same as one text
        }
        if (c == QLatin1Char('#') || dashComment(text, i)) {
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            // "/*!" and "/*M!" hold code the server runs.
            if (executableComment && (QStringView(text).mid(i + 2, 1) == QLatin1String("!") ||
                                      QStringView(text).mid(i + 2, 2) == QLatin1String("M!")))
                executableComment(i);
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                throw AppError(QStringLiteral("Не закрыт комментарий /* (строка ") + QString::number(lineAt(text, i)) +
                                   QLatin1Char(')'),
                               ErrorKind::Other);
            i = end + 2;
            continue;
        }
        plain(i);
        ++i;
    }
}

QStringList cutStatements(const QString &script, bool keepTail)
{
    QStringList statements;
    qsizetype start = 0;
    scanSql(script, [&](qsizetype i) {
        if (script[i] != QLatin1Char(';'))
            return;
        const QString piece = script.mid(start, i - start).trimmed();
        if (hasStatement(piece))
            statements << piece;
        start = i + 1;
    });
    if (keepTail) {
        const QString tail = script.mid(start).trimmed();
        if (hasStatement(tail))
            statements << tail;
    }
    return statements;
}

// The words of a statement outside quoted texts and comments, in lower case.
QStringList plainWords(const QString &sql)
{
    QStringList words;
    QString word;
    qsizetype last = -2;
    const auto executable = [](qsizetype) {
        throw AppError(QStringLiteral("a query for a report holds no executable comment (/*! ... */)"),
                       ErrorKind::Other);
    };
    scanSql(
        sql,
        [&](qsizetype i) {
            const QChar c = sql[i];
            const bool part = c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
            if (part && last == i - 1 && !word.isEmpty()) {
                word += c.toLower();
            } else {
                if (!word.isEmpty())
                    words << word;
                word = part ? QString(c.toLower()) : QString();
            }
            last = i;
        },
        executable);
    if (!word.isEmpty())
        words << word;
    return words;
}

} // namespace

QStringList SplitScriptStatements(const QString &script)
{
    return cutStatements(script, false);
}

QStringList SplitSqlStatements(const QString &text)
{
    return cutStatements(text, true);
}

QString DecodeScriptFile(const QByteArray &bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return QString::fromUtf8(bytes.mid(bom.size()));
    if (cp1251::looksLikeUtf8(bytes))
        return QString::fromUtf8(bytes);
    return cp1251::decode(bytes);
}

QString ReadOnlyStatement(const QString &text)
{
    const QStringList statements = SplitSqlStatements(text);
    if (statements.isEmpty())
        throw AppError(QStringLiteral("the query holds no statement"), ErrorKind::Other);
    if (statements.size() > 1)
        throw AppError(QStringLiteral("one statement only: the query holds ") + QString::number(statements.size()) +
                           QStringLiteral(" statements"),
                       ErrorKind::Other);
    const QString &sql = statements.first();
    const QStringList words = plainWords(sql);
    static const QStringList reading = {QStringLiteral("select"),   QStringLiteral("with"), QStringLiteral("show"),
                                        QStringLiteral("describe"), QStringLiteral("desc"), QStringLiteral("explain")};
    if (words.isEmpty() || !reading.contains(words.first()))
        throw AppError(QStringLiteral("only a query that reads (SELECT, WITH, SHOW, DESCRIBE, EXPLAIN) is run: ") +
                           sql.left(60),
                       ErrorKind::Other);
    for (qsizetype i = 0; i + 1 < words.size(); ++i)
        if (words[i] == QLatin1String("into") &&
            (words[i + 1] == QLatin1String("outfile") || words[i + 1] == QLatin1String("dumpfile")))
            throw AppError(QStringLiteral("a query for a report writes no file (INTO ") + words[i + 1].toUpper() +
                               QLatin1Char(')'),
                           ErrorKind::Other);
    return sql;
}

QString ScriptConfirmationText(const QStringList &statements)
{
    return QStringLiteral("Найдено \"") + QString::number(statements.size()) + QStringLiteral("\" Выполнить скрипты?") +
           QStringLiteral("\r\n") + statements.join(QStringLiteral("\r\n"));
}

QString ScriptOkLine(qint64 affected, const QString &sql)
{
    return QStringLiteral("Ok:") + QString::number(affected) + QStringLiteral(",-> ") + sql + QLatin1Char('\n');
}

QString ScriptDoneLine(int executed)
{
    return QStringLiteral("Выполнено \"") + QString::number(executed) + QStringLiteral("\" скриптов.");
}

ReadOnlyTransaction::ReadOnlyTransaction(Database &db) : m_db(db)
{
    const QString mode = m_db.SelectText(QStringLiteral("select @@session.sql_mode"));
    QStringList kept;
    for (const QString &item : mode.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (item != QLatin1String("NO_BACKSLASH_ESCAPES") && item != QLatin1String("ANSI_QUOTES") &&
            item != QLatin1String("ANSI"))
            kept << item;
    if (kept.size() != mode.split(QLatin1Char(','), Qt::SkipEmptyParts).size())
        m_db.ExecSql(QStringLiteral("set session sql_mode=") + SqlQuote(kept.join(QLatin1Char(','))));
    m_db.ExecSql(QStringLiteral("start transaction read only"));
}

ReadOnlyTransaction::~ReadOnlyTransaction()
{
    if (!m_db.isConnected())
        return; // the connection's end ended the transaction too
    try {
        m_db.ExecSql(QStringLiteral("rollback"));
    } catch (const std::exception &) {
        // logged by ExecSql; the transaction ends with the connection
    }
}

ScriptRun RunScriptStatements(Database &db, UserRight right, const QStringList &statements, const LogFile &log,
                              const std::function<void(const QString &line)> &output)
{
    RequireAdministrator(right);
    ScriptRun run;
    QSqlQuery query = db.newQuery();
    for (const QString &sql : statements) {
        query.finish();
        if (!db.isConnected() || !query.exec(sql)) {
            run.failed = true;
            run.error = db.isConnected() ? Database::errorMessage(query.lastError())
                                         : QStringLiteral("Нет соединения с сервером базы данных");
            break;
        }
        const qint64 affected = query.numRowsAffected();
        ++run.executed;
        if (output)
            output(ScriptOkLine(affected, sql));
        log.tryDated(QStringLiteral(", Выполнение срипта: \"") + sql + QLatin1Char('"'));
    }
    query.finish();
    // A script may have deleted calls anywhere in the call table.
    if (run.executed > 0)
        browsing::NoteCallsDeleted();
    return run;
}

} // namespace maintenance
