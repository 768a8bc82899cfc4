#pragma once

#include "shared/core/gridsort.h"
#include "shared/core/userright.h"

#include <QList>
#include <QString>

class Database;

namespace collection {

// Line number conversion: the statements on `ats_num_conversion` that both programs
// send from their line dialogs, and the dialog's checks. GUI-free.
namespace lineconv {

// One line as the dialog edits it.
struct LineEntry {
    QString n_line;   // the line number the PBX prints
    QString n_number; // the line's telephone number
    QString Descr;    // note
    QString tarPlan;  // idPlan of the tariff plan, as text; empty = none chosen
};

// The list: conversion rows with their tariff plan's name and note, ordered by line
// number (1, 2, 10; lines that are no numbers after them).
QString ListSql();
// The list with another last line (an ORDER BY clause or nothing).
QString ListSqlOrderedBy(const QString &orderClause);
// The list sorts by these columns only: "n_line", "n_number", "NameTarPlan", "Descr".
bool IsSortField(const QString &fieldName);
// The last line of the list for the sort marks, in their order: " ORDER BY " and each
// field followed by " ASC " or " DESC " (the line by number), joined by ", "; empty (no
// order) without marks.
QString SortClause(const QList<SortMark> &marks);
// The plans of the dialog's list.
QString PlanSql();

// Statements of add, edit and delete (every value trimmed and quoted).
QString InsertSql(const LineEntry &entry);
QString UpdateSql(const LineEntry &entry, qint64 id);
QString DeleteSql(qint64 id);

// The dialog's check on OK: empty when the entry can be saved, else the message;
// *field gets 1 for the line number, 2 for the telephone number.
QString CheckEntry(const LineEntry &entry, int *field = nullptr);

// The text shown after a failed add, edit or delete.
QString FailureText(const QString &message);

// Runs statement for a caller of right; on failure logs ", Ошибка № 359 " + message and
// returns the message (empty on success). A caller without the administrator right gets
// NotAdministratorText() and nothing is sent.
QString RunChange(Database &db, UserRight right, const QString &statement);

} // namespace lineconv

} // namespace collection
