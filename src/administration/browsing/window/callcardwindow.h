#pragma once

#include "administration/browsing/core/callcard.h"
#include "shared/window/tfrmdialog.h"

#include <QAbstractSpinBox>

#include <exception>
#include <functional>

class Database;
class DataGrid;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QToolButton;
class SqlGridModel;

namespace browsing {

// The minutes of a call as typed ("hh:mm:ss"); the up and down buttons add or take a
// minute. Any text may stand in it: the save checks it.
class MinutesEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit MinutesEdit(QWidget *parent = nullptr);
    QString text() const;
    void setText(const QString &text);
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
};

// "Карточка звонка": an editable copy of the call list's current row over the main
// window. It follows the list's current row, writes the row back with one statement
// ("Сохранить") or deletes it ("Удалить"), and frees itself when closed.
class TfrmEditMain : public TfrmDialog {
    Q_OBJECT
public:
    TfrmEditMain(Database &db, DataGrid *list, SqlGridModel *query, QWidget *mainWindow);
    ~TfrmEditMain() override;

    // The list's current row into the copy and the editors (with the busy cursor).
    void copyCurrentRow();
    void btnSaveClick();
    void btnDeleteClick();
    // "->": the seconds as a time into the minutes; "<-": the minutes as seconds.
    void secondsToMinutes();
    void minutesToSeconds();
    enum class Move { First, Prior, Next, Last };
    void navigate(Move move);

    const RowCopy &rowCopy() const { return mt; }

    // Errors of the save and the delete go here (the program's handler); unset they are raised.
    std::function<void(const std::exception &)> errorHandler;

    // The editors, named as in the window's design. The drop-downs hold the books' names
    // with their keys; a key the book lacks is kept (the drop-down shows nothing) and
    // written back unchanged.
    QDateTimeEdit *edAtsDateTime = nullptr;
    QDateTimeEdit *edCurrDateTime = nullptr;
    QComboBox *cbbOwner = nullptr;
    QComboBox *cbbDivision = nullptr;
    QComboBox *cbbDepartm = nullptr;
    QSpinBox *edIntNumb = nullptr;
    QLineEdit *edAccountCode = nullptr;
    QLineEdit *edDirection = nullptr;
    MinutesEdit *edSpeakTimeMin = nullptr;
    QSpinBox *edSpeakTimeSec = nullptr;
    QLineEdit *edCallNumb = nullptr;
    QLineEdit *edLineNumb = nullptr;
    QDoubleSpinBox *edRingMoney = nullptr;
    QDateTimeEdit *edDTarification = nullptr;
    QLineEdit *edIncomingMark = nullptr;
    QLineEdit *edNameTarPlan = nullptr;
    QLineEdit *edFormula = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnDelete = nullptr;
    QToolButton *btnSecToMin = nullptr;
    QToolButton *btnMinToSec = nullptr;
    QToolButton *navButton[4] = {};

private:
    void fillLookups();
    void showCopy();
    CallCardValues editedValues() const;
    int currentRow() const;
    void guarded(const std::function<void()> &action);

    Database &m_db;
    DataGrid *m_list;
    SqlGridModel *m_query;
    RowCopy mt;
};

} // namespace browsing
