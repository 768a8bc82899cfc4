#pragma once

#include "shared/core/userright.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class Database;
class LogFile;

namespace maintenance {

// SQL statements typed by hand: cut into statements and sent one by one as typed.

// The statements of a script: the text cut at every ';' that stands outside a quoted
// text ('...', "...", `...`, backslash escapes included) and outside a comment
// ("-- " and # to the line end, /* ... */), each trimmed; pieces that hold nothing but
// blanks and comments are dropped. The text after the last such ';' is not a
// statement: a script without one has none. A quoted text or a /* comment that is not
// closed raises AppError naming its line ("Не закрыта кавычка ' (строка N)"): nothing of
// such a script is sent.
QStringList SplitScriptStatements(const QString &script);

// The same cut, the text after the last ';' counted as a statement too: what the
// server would run of the text, one statement after another.
QStringList SplitSqlStatements(const QString &text);

// The text of a script file: UTF-8 when it starts with the UTF-8 byte-order mark (taken
// off) or is valid UTF-8 with at least one non-ASCII character (as the settings files
// are read); code page 1251, the product's own, otherwise.
QString DecodeScriptFile(const QByteArray &bytes);

// The one statement of a query typed for a report: the text cut as the server would
// (quotes, comments and backticks heeded; one closing ';' allowed), which must give a
// single statement beginning with SELECT, WITH, SHOW, DESCRIBE, DESC or EXPLAIN (or a
// parenthesised SELECT), holding no comment the server runs (/*! ... */) and writing no
// file (no INTO OUTFILE / DUMPFILE). Raises AppError with the reason otherwise. The
// caller still runs it in a ReadOnlyTransaction: a statement that would write is
// refused by the server as well.
QString ReadOnlyStatement(const QString &text);

// A read-only transaction on db's connection for a query typed by a user, the session's
// SQL mode first freed of NO_BACKSLASH_ESCAPES and ANSI_QUOTES (so that the server reads
// quotes and backslashes as ReadOnlyStatement did); rolled back when it ends. Raises
// AppError when the server refuses it.
class ReadOnlyTransaction {
public:
    explicit ReadOnlyTransaction(Database &db);
    ~ReadOnlyTransaction();
    ReadOnlyTransaction(const ReadOnlyTransaction &) = delete;
    ReadOnlyTransaction &operator=(const ReadOnlyTransaction &) = delete;

private:
    Database &m_db;
};

// The question before a run: "Найдено \"N\" Выполнить скрипты?" and the statements, one per line.
QString ScriptConfirmationText(const QStringList &statements);

// The output line of an executed statement: "Ok:" + rows affected + ",-> " + the statement + line break.
QString ScriptOkLine(qint64 affected, const QString &sql);
// The closing line of a run: "Выполнено \"N\" скриптов.".
QString ScriptDoneLine(int executed);

struct ScriptRun {
    int executed = 0;
    bool failed = false;
    QString error; // the server's message of the refused statement
};

// Sends the statements in order on db's connection, exactly as given. After each one
// `output` gets its ScriptOkLine and the log the line ", Выполнение срипта: \"" + sql +
// "\"". The first statement the server refuses ends the run (failed, error); the
// statements before it stay executed. Administrators only: NotAdministrator, and
// nothing sent, for anybody else.
ScriptRun RunScriptStatements(Database &db, UserRight right, const QStringList &statements, const LogFile &log,
                              const std::function<void(const QString &line)> &output);

} // namespace maintenance
