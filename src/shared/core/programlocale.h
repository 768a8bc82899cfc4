#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

// The program's own formats, in force whatever the user's locale says: dates
// "dd.mm.yyyy" read day first, times "hh:mm:ss", "." as decimal separator and a
// blank between thousands. Every number written into SQL text and every date read
// from user text depends on them.

// Called first at start, once the application object exists and before any window or
// connection does. The default locale stays the C one, for numbers; the date widgets
// of the windows get the program's date form (ApplyProgramDateForm) as they are shown.
void ApplyProgramLocale();

// Qt's own texts in Russian: the standard dialogs (files, colours, printing, message
// boxes) and context menus. Loads `qtbase_ru.qm` from Qt's translations folder (the
// package qt6-translations-l10n) into the application; called by every window program
// at start, once the application object exists. False, with the reason in `error`,
// when the file is missing: the dialogs then stay in English.
bool LoadQtTranslations(QString *error = nullptr);

// The locale of dates shown to the user: Russian month and day names, weeks from Monday.
QLocale ProgramDateLocale();

// Gives a date edit or a calendar (any other object is left alone) the Russian names
// of ProgramDateLocale and, unless the window chose a display format of its own,
// "dd.mm.yyyy" ("dd.mm.yyyy hh:mm:ss", "hh:mm:ss" for date-time and time edits).
void ApplyProgramDateForm(QObject *widget);

// "dd.mm.yyyy"
QString DateText(const QDate &date);
// "hh:mm:ss"
QString TimeText(const QTime &time);
// A date typed by a user: "d.m.yyyy" (also with two-digit year, or "yyyy-mm-dd"); invalid when not a date.
QDate ParseDateText(const QString &text);
