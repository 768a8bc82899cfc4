#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// The program's own formats, in force whatever the user's locale says: dates
// "dd.mm.yyyy" read day first, times "hh:mm:ss", "." as decimal separator and a
// blank between thousands. Every number written into SQL text and every date read
// from user text depends on them.

// Called first at start, before any window or connection exists.
void ApplyProgramLocale();

// "dd.mm.yyyy"
QString DateText(const QDate &date);
// "hh:mm:ss"
QString TimeText(const QTime &time);
// A date typed by a user: "d.m.yyyy" (also with two-digit year, or "yyyy-mm-dd"); invalid when not a date.
QDate ParseDateText(const QString &text);
