#pragma once

#include "administration/directory/core/books.h"
#include "administration/directory/core/people.h"
#include "administration/directory/window/scladwindow.h"
#include "shared/window/tfrmdialog.h"

#include <functional>
#include <optional>

class Database;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace directory {

// The employee dialog ("Добавление" / "Редактирование"). The password box is empty and
// masked: left empty it keeps the stored password; a typed one is stored as its hash.
class TfrmPeopleEdit : public TfrmDialog {
    Q_OBJECT
public:
    TfrmPeopleEdit(Database &db, bool added, QWidget *parent = nullptr);

    // wasAdmin: the employee is an administrator now (the flag is then guarded).
    void setEntry(const PersonEntry &entry, const QString &created, bool wasAdmin);
    PersonEntry entry() const;
    // The checks on OK; false keeps the dialog open.
    bool FormCloseQuery();

    // "Выбрать/добавить": the book's window in selection mode (tests replace it).
    std::function<qint64(Book)> selectBook;
    // Opens the book of pick list book and chooses what it returns (above 0).
    void chooseFromBook(Book book);

    QLineEdit *edtName = nullptr;
    QComboBox *edtOrg = nullptr;
    QComboBox *cbbLdeps = nullptr;
    QComboBox *cbbLdiv = nullptr;
    QComboBox *cbbLdoljnost = nullptr;
    QLineEdit *edtExt = nullptr;
    QLineEdit *edtAccCode = nullptr;
    QLineEdit *edtPwd = nullptr;
    QComboBox *cbbLmarkaTa = nullptr;
    QLabel *lblMarka = nullptr;
    QLineEdit *edtPortATS = nullptr;
    QComboBox *cbbRoom = nullptr;
    QPlainTextEdit *memPrim = nullptr;
    QCheckBox *chbIsAdmin = nullptr;
    QCheckBox *alowLogin = nullptr;
    QLabel *lblCreate = nullptr;
    QLineEdit *edtEmail = nullptr;
    // The departments and divisions the employee heads (checked items; the web portal
    // shows a head the calls of those units).
    QListWidget *lstHeads = nullptr;

protected:
    void accept() override;

private:
    QComboBox *pickListOf(Book book) const;
    void fillPickList(Book book);
    void showMarka();

    Database &m_db;
    bool m_added;
    bool m_wasAdmin = false;
    QStringList m_markas; // markaEq by item of cbbLmarkaTa
};

// "Материалы": equipment handed to an employee.
class TfrmMaterials : public TfrmDialog {
    Q_OBJECT
public:
    TfrmMaterials(Database &db, const QString &caption, QWidget *parent = nullptr);
    void setEntry(const EquipmentEntry &entry);
    EquipmentEntry entry() const;
    bool FormCloseQuery();

    // "Выбрать из склада": the warehouse in selection mode; the chosen item, if any
    // (tests replace it).
    std::function<std::optional<ScladPick>()> pickFromStore;
    void chooseFromStore();

    QComboBox *cbbLsotr = nullptr;
    QLineEdit *edtNameEq = nullptr;
    QPushButton *btnFromStore = nullptr;
    QLineEdit *edtSerNomer = nullptr;
    QDateEdit *dateVydachi = nullptr;
    QDateEdit *dateSdachi = nullptr;
    QLineEdit *edtPrim = nullptr;

protected:
    void accept() override;

private:
    qint64 m_idSklad = 0;
};

} // namespace directory
