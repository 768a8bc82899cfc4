#include "administration/maintenance/core/sqlscript.h"

#include "shared/core/applog.h"
#include "shared/core/database.h"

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

QStringList SplitScriptStatements(const QString &script)
{
    QStringList statements;
    const qsizetype n = script.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = script[i];
        const QChar next = i + 1 < n ? script[i + 1] : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // A quoted text (a doubled quote stays inside it); an unclosed one runs to the end.
            ++i;
            while (i < n) {
                if (script[i] == QLatin1Char('\\') && c != QLatin1Char('`')) {
                    i += 2;
                    continue;
                }
                if (script[i] == c) {
                    ++i;
                    break;
                }
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('#') || dashComment(script, i)) {
            while (i < n && script[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == QLatin1Char(';')) {
            const QString piece = script.mid(start, i - start).trimmed();
            if (hasStatement(piece))
                statements << piece;
            start = i + 1;
        }
        ++i;
    }
    return statements;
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

ScriptRun RunScriptStatements(Database &db, const QStringList &statements, const LogFile &log,
                              const std::function<void(const QString &line)> &output)
{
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
    return run;
}

} // namespace maintenance
