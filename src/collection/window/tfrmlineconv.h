#pragma once

#include "collection/core/lineconversion.h"
#include "shared/window/referencebookpanel.h"
#include "shared/window/tfrmdialog.h"

#include <QWidget>

#include <functional>

class DataGrid;
class Database;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class SqlGridModel;

namespace collection {

// Which program shows the line dialog: the collector's has hints on its boxes; the
// administration program's is a little smaller and centred on its owner.
enum class LineConvVariant { Brenvik, Talvora };

// "Линии": one line of `ats_num_conversion` with its tariff plan.
class TfrmLineConv : public TfrmDialog {
    Q_OBJECT
public:
    // Opens the plan list on db (a failure leaves the list empty; logged by db).
    TfrmLineConv(Database &db, LineConvVariant variant, QWidget *parent = nullptr);

    void setEntry(const lineconv::LineEntry &entry);
    lineconv::LineEntry entry() const;

    // The check on OK: false (message shown, focus on the box) when the entry is incomplete.
    bool FormCloseQuery();

    QLineEdit *edtLine = nullptr;
    QLineEdit *edtLinePhone = nullptr;
    QComboBox *cbbLlineType = nullptr;
    QLineEdit *edtDescr = nullptr;
    QPlainTextEdit *DBMemo1 = nullptr;

protected:
    void accept() override;

private:
    void showPlanNote();
    QStringList m_planNotes; // PrimTarPlan by list item
};

// The list of lines with its toolbar ("Добавить", "Удалить", "Изменить", "Обновить"):
// the collector's tab "Линии"; the add, edit and delete actions are the same in both programs.
class LineConvPanel : public ReferenceBookPanel {
    Q_OBJECT
public:
    // log: where failures go (smdr.log of the collector, error.log of the administration program).
    LineConvPanel(Database &db, const LogFile &log, LineConvVariant variant, QWidget *parent = nullptr);

    DataGrid *grConvertLine = nullptr;
    QToolButton *btnAdd = nullptr;
    QToolButton *btnDelete = nullptr;
    QToolButton *btnEdit = nullptr;
    QToolButton *btnRefresh = nullptr;
    QCheckBox *chbLineConv = nullptr; // the collector's switch "Включено"

    // The sort marks changed: the list is ordered by the one marked column, or not at all.
    void grConvertLineSortMarkingChanged();

    // Shows the dialog modally; true on OK. Checks replace it.
    std::function<bool(TfrmLineConv &)> runDialog;
    // The right the changes are made with. The collector has no login (its owner-only
    // program folder is the gate): an administrator's; the administration program gives
    // its logged-in user's.
    std::function<UserRight()> right = [] { return UserRight::Administrator; };

protected:
    void addRow() override;
    void editRow(int row) override;
    void deleteRow(int row) override;
    void actionFailed(const std::exception &error) override;

private:
    // Saves the dialog's entry with statement; false (message shown) when it failed.
    bool save(const QString &statement);
    void fail(const QString &message);

    LineConvVariant m_variant;
    QList<SortMark> m_sortMarks; // the marks the list is ordered by
    bool m_marking = false;
};

} // namespace collection
