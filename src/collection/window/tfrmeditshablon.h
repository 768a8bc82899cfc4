#pragma once

#include "collection/core/templateediting.h"
#include "shared/window/referencebookpanel.h"
#include "shared/window/tfrmdialog.h"

#include <QWidget>

#include <functional>

class DataGrid;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

namespace collection {

class CollectorEngine;
class TemplateWizard;

// "Шаблон": the boxes of one PBX template, checked before it is saved.
class TfrmEditShablon : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmEditShablon(QWidget *parent = nullptr);

    void setEntry(const templateediting::TemplateEntry &entry);
    templateediting::TemplateEntry entry() const;
    // The checks on OK: false (message shown, focus on the box) at the first failing box.
    bool FormCloseQuery();
    // The box of a checked field.
    QLineEdit *box(templateediting::Field field) const;
    // The line preview beside the boxes.
    TemplateWizard *wizard() const { return m_wizard; }
    // Fills the boxes from the preset of index (TemplatePresets()); "Текущий шаблон" stays as it is.
    void applyPreset(int index);

    // "Шаблон по образцу": an empty item, then the presets; choosing one fills the boxes.
    QComboBox *cbbPreset = nullptr;
    QLineEdit *edtAtsName = nullptr;
    QLineEdit *edtDataRing = nullptr;
    QLineEdit *edtTimeRing = nullptr;
    QLineEdit *edtIntNumb = nullptr;
    QLineEdit *edtLineNumb = nullptr;
    QLineEdit *edtCallNumb = nullptr;
    QLineEdit *edtIncomingMark = nullptr;
    QLineEdit *edtDuration = nullptr;
    QLineEdit *edtAccCode = nullptr;
    QLineEdit *edtMoney = nullptr;
    QLineEdit *edtTrinSec = nullptr;
    QLineEdit *edtDisa = nullptr;
    QLineEdit *edtCLIP = nullptr;
    QLineEdit *edtIncomingMarks = nullptr;
    QLineEdit *edtOutgoingMarks = nullptr;
    QLineEdit *edtDdiMarks = nullptr;
    QComboBox *cbbDateFormat = nullptr; // item 0: the collector's setting, then DateFormatNames()
    QLineEdit *edtMinLineLength = nullptr;
    QCheckBox *chbTimeIsEnd = nullptr;
    // The kind of record: item 0 fixed columns, 1 delimited ("с разделителями"); the
    // separator, the direction rule (0 by the marks, 1 by the internal number) and the
    // length of an internal number of a delimited record.
    QComboBox *cbbRecordKind = nullptr;
    QLineEdit *edtSeparator = nullptr;
    QComboBox *cbbDirectionRule = nullptr;
    QLineEdit *edtInternalDigits = nullptr;
    QCheckBox *chbCurrent = nullptr;

protected:
    void accept() override;

private:
    TemplateWizard *m_wizard = nullptr;
};

// The tab "Шаблон АТС": the templates with "Добавить", "Удалить", "Изменить",
// "Обновить" and "Применить шаблон"; the current template's row is green. Editing
// closes the serial link first and needs the database.
class TemplateTab : public ReferenceBookPanel {
    Q_OBJECT
public:
    TemplateTab(CollectorEngine &engine, QWidget *parent = nullptr);

    DataGrid *grTemplate = nullptr;
    QToolButton *btnAdd = nullptr;
    QToolButton *btnDelete = nullptr;
    QToolButton *btnEdit = nullptr;
    QToolButton *btnRefrTemplate = nullptr;
    QToolButton *btnApplyTemplate = nullptr;

    void btnApplyTemplateClick();

    // Shows the dialog modally; true on OK. Checks replace it.
    std::function<bool(TfrmEditShablon &)> runDialog;

signals:
    void memo(const QString &text);

protected:
    void beforeAction() override;
    void addRow() override;
    void editRow(int row) override;
    void deleteRow(int row) override;

private:
    bool isCurrentRow(int row) const;

    CollectorEngine &m_engine;
};

} // namespace collection
