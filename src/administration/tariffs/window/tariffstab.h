#pragma once

#include "administration/tariffs/core/tariffsql.h"
#include "shared/window/referencebookpanel.h"
#include "shared/window/settingstab.h"

#include <functional>

class Database;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;

namespace tariffs {

class TfrmChangeTar2;
class TfrmChDateAll;
class TfrmChFormulaAll;
class TfrmMoveZone;
class TfrmPhoneControl;
class TariffsTab;

// The code list of the tab "Тарифы" with its commands.
class CodePanel : public ReferenceBookPanel {
    Q_OBJECT
public:
    CodePanel(Database &db, const LogFile &log, TariffsTab *tab);
    QToolButton *btnAdd = nullptr;
    QToolButton *btnDel = nullptr;
    QToolButton *btnEdit = nullptr;
    QToolButton *btnCheck = nullptr;
    QToolButton *btnEditMenu = nullptr;
    QToolButton *btnPrint = nullptr;
    using ReferenceBookPanel::keyOf;

protected:
    void beforeAction() override;
    void addRow() override;
    void editRow(int row) override;
    void deleteRow(int row) override;

private:
    TariffsTab *m_tab;
    bool m_allowed = false;
};

class TariffsTab : public SettingsTab {
    Q_OBJECT
public:
    TariffsTab(Database &db, QWidget *parent = nullptr);

    void activate() override;
    void clearFilters() override;
    QString recordCountText() const override;
    QString planInfoText() const override;

    // The selectors' contents (the plan editor refills the plans after its commands).
    void fillTarifList();
    void fillCbbZone();
    qint64 planId() const;
    QString planName() const;

    // The commands of "Правка", "Проверить" and "Печать".
    void changeZonePrices();
    void changeLocalFees();
    void applyFormula();
    void applyTimes();
    void moveToZone();
    void checkPlan();
    void print();
    // The popup item's caption for the current selection ("... (N записей?)").
    void updateMoveZoneCaption();
    // The settings window's grid popup on this tab: "Перевести в другую зону (N записей?)".
    QList<QAction *> gridMenuActions() override;

    CodePanel *panel = nullptr;
    QComboBox *cbbTarPlanSelect = nullptr;
    QComboBox *cbbZone = nullptr;
    QLineEdit *edtSearchDir = nullptr;
    QLineEdit *edtMask = nullptr;
    QMenu *menuEdit = nullptr;
    QAction *actZonePrices = nullptr;
    QAction *actLocalFees = nullptr;
    QAction *actFormula = nullptr;
    QAction *actTimes = nullptr;
    QAction *actMoveZoneMenu = nullptr;
    // The grid popup's item; the settings window adds it to its grid menu on this tab.
    QAction *actMoveZone = nullptr;

    // How the dialogs are shown, the error log opened and the report printed (tests replace them).
    std::function<bool(TfrmPhoneControl &)> runCodeDialog;
    std::function<bool(TfrmChFormulaAll &)> runFormulaDialog;
    std::function<bool(TfrmChDateAll &)> runDatesDialog;
    std::function<bool(TfrmMoveZone &)> runMoveDialog;
    std::function<void(TfrmChangeTar2 &)> runLocalFeesDialog;
    std::function<bool(const QString &path)> openFile;
    std::function<void(const QString &templateName, const QString &sql)> printReport;

private:
    friend class CodePanel;
    void setFilter(const CodeFilter &filter, bool keepRow);
    void reopenKeepingRow();
    QList<qint64> listedIds() const;
    QList<int> selectedDataRows() const;
    CodeRow currentCodeRow() const;
    CodeRow readCodeRow(qint64 id) const;
    void run(const std::function<void()> &command);

    Database &m_db;
    CodeFilter m_filter;
    bool m_filling = false;
};

} // namespace tariffs
