#pragma once

#include "administration/directory/core/warehouse.h"
#include "shared/window/referencebookpanel.h"
#include "shared/window/tfrmdialog.h"

#include <functional>

class Database;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace reports {
class ReportVariables;
}

namespace directory {

// A date box that may stay empty: the zero date shows as a blank.
QDateEdit *MakeDateBox(QWidget *parent, const QString &name);
void SetBoxDate(QDateEdit *box, const QDate &date); // null or the zero date: blank
QDate BoxDate(const QDateEdit *box);                // blank: null

// The equipment types ("Редактирование"): added, renamed and deleted in place; its OK
// button reads "Выбрать".
class TfrmEditTypes : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmEditTypes(Database &db, QWidget *parent = nullptr);
    DataGrid *grid() const { return m_grid; }
    // The key of the current type; 0 when none.
    qint64 currentKey() const;
    void selectKey(qint64 key);

    QLineEdit *edtTypeName = nullptr;
    QToolButton *btnAdd = nullptr;
    QToolButton *btnDelete = nullptr;
    QToolButton *btnSave = nullptr;
    QToolButton *btnRefresh = nullptr;

    void addType();
    void deleteType();
    void saveType();
    void refreshTypes();

private:
    void run(const std::function<void()> &action);
    Database &m_db;
    DataGrid *m_grid = nullptr;
};

// The item dialog ("Добавление оборудования" / "Редактирование оборудования").
class TfrmEditSklad : public TfrmDialog {
    Q_OBJECT
public:
    TfrmEditSklad(Database &db, bool added, QWidget *parent = nullptr);
    void setEntry(const ScladEntry &entry, qint64 key);
    ScladEntry entry() const;
    void reloadTypes();
    // "Выбор": the type list; its chosen type becomes the item's. Tests replace how it is shown.
    void chooseType();
    std::function<int(TfrmEditTypes &)> runTypes;

    QLabel *lblId = nullptr;
    QLineEdit *edtName = nullptr;
    QCheckBox *chbIsPhone = nullptr;
    QLineEdit *edtSerNo = nullptr;
    QLineEdit *edtMarka = nullptr;
    QLineEdit *edtColor = nullptr;
    QComboBox *cbbType = nullptr;
    QToolButton *btnType = nullptr;
    QDateEdit *dateIn = nullptr;
    QDateEdit *dateOut = nullptr;
    QLineEdit *edtInFrom = nullptr;
    QDoubleSpinBox *edtCost = nullptr;
    QLineEdit *edtNakladn = nullptr;
    QLineEdit *edtPrim = nullptr;

private:
    Database &m_db;
};

// The warehouse list with its tool bar and print menu.
class ScladPanel : public ReferenceBookPanel {
    Q_OBJECT
public:
    ScladPanel(Database &db, const LogFile &log, QWidget *parent = nullptr);
    QToolButton *btnAdd = nullptr;
    QToolButton *btnDelete = nullptr;
    QToolButton *btnEdit = nullptr;
    QToolButton *btnPrint = nullptr;
    std::function<bool(TfrmEditSklad &)> runDialog;
    // A double click chooses instead of editing (selection mode).
    void chooseOnDoubleClick(const std::function<void()> &choose);

protected:
    void addRow() override;
    void editRow(int row) override;
    void deleteRow(int row) override;
};

// What the warehouse hands back in selection mode.
struct ScladPick {
    qint64 id = 0;
    QString name;
    QString serNo;
};

// "Склад материалов": the warehouse window, from the menu or in selection mode.
class TfrmSclad : public TfrmDialog {
    Q_OBJECT
public:
    TfrmSclad(Database &db, bool selecting, QWidget *parent = nullptr);
    ScladPanel *panel() const { return m_panel; }
    bool openList();
    bool selecting() const { return m_selecting; }
    // The current item; id 0 on an empty list.
    ScladPick currentItem() const;

    // The prints: "Печать списка ТА" (100), "Печать всего" (101) and
    // "Поиск установленного оборудования" (102). Where the report goes (tests replace it).
    void printList(int tag);
    std::function<void(const QString &templateName, const QString &sql)> printHook;

private:
    Database &m_db;
    ScladPanel *m_panel = nullptr;
    bool m_selecting;
};

// Runs a report of the directory with the firm's variables; a failure is shown.
// emptyText, when given, is shown (" Печать ") before a report without rows.
void PrintDirectoryReport(QWidget *parent, Database &db, const QString &templateName, const QString &sql,
                          const QString &emptyText = QString());

} // namespace directory
