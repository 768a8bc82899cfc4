#pragma once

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
// statement: a script without one has none.
QStringList SplitScriptStatements(const QString &script);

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
// statements before it stay executed.
ScriptRun RunScriptStatements(Database &db, const QStringList &statements, const LogFile &log,
                              const std::function<void(const QString &line)> &output);

} // namespace maintenance
