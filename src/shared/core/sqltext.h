#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Building blocks of SQL text. Every value that comes from outside (a user, a
// PBX line, a file) reaches a statement through SqlQuote or SqlEscape.

// The value escaped for a MySQL string literal, without the quotes:
// backslash, both quote characters, NUL, CR, LF and Ctrl+Z are escaped.
QString SqlEscape(const QString &value);

// The value as a double-quoted MySQL string literal: "..." with SqlEscape applied.
QString SqlQuote(const QString &value);

// The inside of a LIKE pattern literal that matches value literally (`\\`, `%` and `_`
// escaped for LIKE, then the whole escaped as by SqlEscape).
QString SqlLikeLiteral(const QString &value);

// The condition on a text column of line numbers that matches line as LineNumberKey
// (textutils.h) does: the same text, or both numbers of one value ("05" is line 5);
// column e.g. "trim(n_line)".
QString LineNumberCondition(const QString &column, const QString &line);
// An ORDER BY list of a column of line numbers: the numbers first, by value (1, 2, 10),
// then the other texts (descending: the exact reverse).
QString LineNumberOrder(const QString &column, bool descending = false);

// An identifier in backquotes, for names that are not fixed in the code.
QString SqlIdentifier(const QString &name);

// The date part of value as "yyyy-mm-dd" between double quotes.
// Raises "Ошибка преобразования даты. ..." (and logs it when a log is given) for an invalid date.
class LogFile;
QString SqlDate(const QDate &value, const LogFile *log = nullptr);
QString SqlDate(const QDateTime &value, const LogFile *log = nullptr);
// value as "yyyy-mm-dd hh:mm:ss" without quotes; same failure as SqlDate.
QString SqlDateTime(const QDateTime &value, const LogFile *log = nullptr);

// A number in the general format the statements use: up to 15 significant
// digits, "." as separator, no trailing zeros, exponent form below 0.00001
// (1E-6) and from 1E15 on.
QString SqlNumber(double value);
