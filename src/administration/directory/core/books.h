#pragma once

#include "shared/core/userright.h"

#include <QString>
#include <QStringList>

class Database;

namespace directory {

// The routines that change data take the caller's right and raise NotAdministrator
// (nothing changed) for anybody but an administrator.

// The five reference books of the organisation structure. GUI-free: their statements,
// texts and the placeholder and room rules; the windows only show and ask.
enum class Book { Organisations, Departments, Divisions, Positions, Rooms };

// What a book's list and dialogs need to know about it.
struct BookInfo {
    QString table;
    QString keyField;
    QString nameField;
    QString listSql;
    QString windowClass; // the list window's class name (its layout section)
    QString windowTitle;
    QString dialogClass; // the edit dialog's class name
    QString placeholder; // the name of the placeholder row; empty: the book adds without one
    QString duplicateText;
    QString deleteCaption;
    QString deleteQuestionStart; // "Хотите удалить ..." up to the name
};
const BookInfo &InfoOf(Book book);

// One row as an edit dialog changes it.
struct BookEntry {
    QString name;
    bool enabled = true;
    bool current = false; // organisations: "Моя организация"
    qint64 departm = 0;   // divisions: the department's key, 0 for none
};

// The statements of the books (every typed value trimmed and quoted).
QString PlaceholderCheckSql(Book book);
QString PlaceholderInsertSql(Book book);
// added: the row came from Add (divisions write the department key quoted then, as ever).
QString UpdateSql(Book book, const BookEntry &entry, qint64 key, bool added = false);
// Positions only: the insert of a new position.
QString InsertPositionSql(const BookEntry &entry);
// Delete of a row; positions also take the position away from the calls that had it.
QStringList DeleteStatements(Book book, qint64 key);
QString DeleteQuestion(Book book, const QString &name);

// Rooms: the count of rooms with name, the rename of a room.
QString RoomCountSql(const QString &name);
QString RoomRenameSql(const QString &name, qint64 key);
QString RoomKeyByNameSql(const QString &name);

// Pick lists of the employee and division editors; enabledOnly for a new row.
QString OrgPickSql(bool enabledOnly);
QString DepartmentPickSql(bool enabledOnly);
QString DivisionPickSql(bool enabledOnly);
QString PositionPickSql();
QString RoomPickSql();

// The placeholder step of Add: the key of an existing placeholder row (*existed true),
// or of the row inserted now. Raises AppError when a statement fails.
qint64 AddPlaceholder(Database &db, UserRight right, Book book, bool *existed);

// Room names are unique: writes name to the room key unless another room has it.
// Returns the key to show: key after a rename, the other room's key (or key, when the
// name is the room's own) when nothing was written.
qint64 RenameRoom(Database &db, UserRight right, const QString &name, qint64 key, bool *renamed = nullptr);

// Organisations: saves the row (UpdateSql). Only one organisation is "Моя организация":
// marking this one switches the mark off on every other; their names (trimmed) are
// returned so that the window can say so. Raises AppError when a statement fails.
QStringList SaveOrganisation(Database &db, UserRight right, const BookEntry &entry, qint64 key, bool added);

} // namespace directory
