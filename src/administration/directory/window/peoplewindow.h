#pragma once

#include "administration/directory/core/people.h"
#include "administration/directory/window/peopleedit.h"
#include "shared/window/referencebookpanel.h"
#include "shared/window/tfrmdialog.h"

#include <functional>

class Database;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QToolButton;

namespace directory {

// The employee list (grPeople) with its tool bar: add, delete, edit, the photo buttons and
// the print menu.
class PeoplePanel : public ReferenceBookPanel {
    Q_OBJECT
public:
    PeoplePanel(Database &db, const LogFile &log, QWidget *parent = nullptr);
    QToolButton *btnAdd = nullptr;
    QToolButton *btnDelete = nullptr;
    QToolButton *btnEdit = nullptr;
    QToolButton *btnAddPhoto = nullptr;
    QToolButton *btnDeletePhoto = nullptr;
    QToolButton *btnExportPhoto = nullptr;
    QToolButton *btnPrint = nullptr;
    std::function<bool(TfrmPeopleEdit &)> runDialog;
    // The key of the current employee; 0 on an empty list.
    qint64 currentKey() const;

protected:
    void addRow() override;
    void editRow(int row) override;
    void deleteRow(int row) override;
};

// The equipment handed to the current employee (gridDetail).
class EquipmentPanel : public ReferenceBookPanel {
    Q_OBJECT
public:
    EquipmentPanel(Database &db, const LogFile &log, QWidget *parent = nullptr);
    // Lists the equipment of employee idSotr (0: none).
    void showFor(qint64 idSotr);
    qint64 employee() const { return m_idSotr; }
    std::function<bool(TfrmMaterials &)> runDialog;

protected:
    void addRow() override;
    void editRow(int row) override;
    void deleteRow(int row) override;

private:
    qint64 m_idSotr = 0;
};

// "Сотрудники/абоненты АТС": the employees, their photo and equipment, the searches.
class TfrmPeople : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmPeople(Database &db, QWidget *parent = nullptr);

    PeoplePanel *people() const { return m_people; }
    EquipmentPanel *equipment() const { return m_equipment; }
    QWidget *equipmentBox() const { return m_equipmentBox; }
    // Opens the list; a failure is shown.
    bool openList();
    // The search: the list of the text by the chosen option ("Номер" 0, "Фамилия" 1, "Порт" 2).
    void search();

    // The photo buttons. Where they ask for files (tests replace them): empty = cancelled.
    void addPhoto();
    void deletePhoto();
    void exportPhoto();
    std::function<QString()> chooseOpenPhoto;
    std::function<QString(const QString &suggested)> chooseSavePhoto;
    // "Печать всех"; where the report goes (tests replace it).
    void printAll();
    std::function<void(const QString &templateName, const QString &sql)> printHook;

    QLineEdit *edtSearch = nullptr;
    QButtonGroup *rgSearch = nullptr;
    QLabel *imgPhoto = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCaption();
    void followEmployee();
    bool connected();

    Database &m_db;
    PeoplePanel *m_people = nullptr;
    EquipmentPanel *m_equipment = nullptr;
    QWidget *m_equipmentBox = nullptr;
    qint64 m_shownEmployee = -1;
};

} // namespace directory
