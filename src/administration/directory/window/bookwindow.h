#pragma once

#include "administration/directory/core/books.h"
#include "shared/window/referencebookpanel.h"
#include "shared/window/tfrmdialog.h"

#include <functional>

class Database;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace directory {

// Fills a pick list with the rows of sql: the text of nameField, the key of keyField as
// the item's data. A failing query leaves the list empty (the database logs it).
void FillPickList(QComboBox *list, Database &db, const QString &sql, const QString &nameField, const QString &keyField);
// The key of the chosen item; 0 when none is chosen.
qint64 PickedKey(const QComboBox *list);
// Chooses the item of key; none when it is not in the list.
void PickKey(QComboBox *list, qint64 key);

// The edit dialog of a book's row (TfrmDepEdit, TfrmDivEdit, TfrmEditDoljnost,
// TfrmOrgEdit, TfrmEditRooms): the name and what the book has beside it.
class TfrmBookEdit : public TfrmDialog {
    Q_OBJECT
public:
    // added: opened for a new row (pick lists of enabled rows only, bare creation date).
    TfrmBookEdit(Database &db, Book book, bool added, QWidget *parent = nullptr);

    Book book() const { return m_book; }
    void setEntry(const BookEntry &entry, const QString &created);
    BookEntry entry() const;

    QLabel *lblCreate = nullptr;
    QLineEdit *edtName = nullptr;        // edtEditRooms for rooms
    QCheckBox *chbEnabled = nullptr;     // not for rooms
    QCheckBox *chbCurrent = nullptr;     // organisations
    QComboBox *cbbLdeps = nullptr;       // divisions
    QToolButton *btnClearDeps = nullptr; // divisions

private:
    Book m_book;
    bool m_added;
};

// The list of one book with its tool bar; add, edit and delete as the book's rules say.
class BookPanel : public ReferenceBookPanel {
    Q_OBJECT
public:
    BookPanel(Database &db, const LogFile &log, Book book, QWidget *parent = nullptr);

    Book book() const { return m_book; }
    QToolButton *btnAdd = nullptr;
    QToolButton *btnDelete = nullptr;
    QToolButton *btnEdit = nullptr;

    // Shows the dialog modally; true on OK. Tests replace it.
    std::function<bool(TfrmBookEdit &)> runDialog;
    // The key of the current row; 0 on an empty list.
    qint64 currentKey() const;

protected:
    void addRow() override;
    void editRow(int row) override;
    void deleteRow(int row) override;

private:
    void openEditor(qint64 key, bool added);
    void reportDuplicate();
    Book m_book;
};

// The list window of a book (TfrmOrg, TfrmDep, TfrmDivision, TfrmDoljnost, TfrmRooms),
// from the menu or in selection mode.
class TfrmBook : public TfrmDialog {
    Q_OBJECT
public:
    TfrmBook(Database &db, Book book, QWidget *parent = nullptr);
    BookPanel *panel() const { return m_panel; }
    // Opens the list; a failure is shown and logged.
    bool openList();
    // The key of the current row after OK; 0 after Cancel or on an empty list.
    qint64 chosenKey() const;

private:
    BookPanel *m_panel = nullptr;
};

// Opens a book's window modally and returns the chosen key (0: none). run shows the
// window (exec when not given); tests answer it.
qint64 SelectBook(Database &db, Book book, QWidget *parent = nullptr, const std::function<int(TfrmBook &)> &run = {});
qint64 SelectOrganisation(Database &db, QWidget *parent = nullptr);
qint64 SelectDepartment(Database &db, QWidget *parent = nullptr);
qint64 SelectDivision(Database &db, QWidget *parent = nullptr);
qint64 SelectPosition(Database &db, QWidget *parent = nullptr);
qint64 SelectRoom(Database &db, QWidget *parent = nullptr);

} // namespace directory
