#pragma once

#include "administration/tariffs/core/zoneprices.h"
#include "shared/window/referencebookpanel.h"
#include "shared/window/settingstab.h"

#include <functional>

class Database;
class DataGrid;
class QLineEdit;
class QToolButton;
class SqlGridModel;

namespace tariffs {

class TfrmCreatePlan;
class TfrmEditBL;
class TfrmZone;

// The plan list of the tab "Тарифные планы".
class PlanPanel : public ReferenceBookPanel {
    Q_OBJECT
public:
    PlanPanel(Database &db, const LogFile &log, QWidget *parent = nullptr);
    QToolButton *btnAddPlan = nullptr;
    QToolButton *btnDelPlan = nullptr;
    QToolButton *btnEditPlan = nullptr;
    std::function<bool(TfrmCreatePlan &)> runDialog;
    // After an add or edit (confirmed or not) and a deletion declined at its last question.
    std::function<void()> plansChanged;

protected:
    void beforeAction() override;
    void addRow() override;
    void editRow(int row) override;
    void deleteRow(int row) override;

private:
    void failed(const std::exception &e);
    bool m_allowed = false;
};

class TariffPlansTab : public SettingsTab {
    Q_OBJECT
public:
    TariffPlansTab(Database &db, QWidget *parent = nullptr);
    void activate() override;
    PlanPanel *panel = nullptr;
    DataGrid *gridTarPlans = nullptr;
};

// The zone list of the tab "Зоны".
class ZonePanel : public ReferenceBookPanel {
    Q_OBJECT
public:
    ZonePanel(Database &db, const LogFile &log, QWidget *parent = nullptr);
    QToolButton *btnAddZone = nullptr;
    QToolButton *btnDelZone = nullptr;
    QToolButton *BtnEditZone = nullptr;
    std::function<bool(TfrmZone &)> runDialog;
    // Makes the zone named name (letter case ignored) current.
    void moveToName(const QString &name);
    // The key field's row lookup for the search's reopen.
    using ReferenceBookPanel::keyOf;

protected:
    void addRow() override;
    void editRow(int row) override;
    void deleteRow(int row) override;
};

class ZonesTab : public SettingsTab {
    Q_OBJECT
public:
    ZonesTab(Database &db, QWidget *parent = nullptr);
    void activate() override;
    void clearFilters() override;
    QString recordCountText() const override;

    // "Загрузка": new zone prices from phoneTarifs.txt.
    void loadPrices();

    ZonePanel *panel = nullptr;
    QLineEdit *edtFindZone = nullptr;
    QToolButton *btnLoad = nullptr;
    DataGrid *GridZoneDetail = nullptr;
    // The file dialog and the system's viewer (tests replace them).
    std::function<QString()> choosePriceFile;
    std::function<bool(const QString &path)> openFile;

private:
    void search();
    void showDetail();

    Database &m_db;
    SqlGridModel *m_detail = nullptr;
};

// The black list of the tab "Черный список".
class BlackListPanel : public ReferenceBookPanel {
    Q_OBJECT
public:
    BlackListPanel(Database &db, const LogFile &log, QWidget *parent = nullptr);
    QToolButton *btnAddBL = nullptr;
    QToolButton *btnDelBL = nullptr;
    QToolButton *btnEditBL = nullptr;
    std::function<bool(TfrmEditBL &)> runDialog;
    // After an add or edit dialog, confirmed or not: the call list reloads its highlight.
    std::function<void()> blackListChanged;

protected:
    void beforeAction() override;
    void addRow() override;
    void editRow(int row) override;
    void deleteRow(int row) override;

private:
    bool m_allowed = false;
};

class BlackListTab : public SettingsTab {
    Q_OBJECT
public:
    BlackListTab(Database &db, QWidget *parent = nullptr);
    void activate() override;
    // The main window sets it to reload the call list's black list.
    void setBlackListChanged(std::function<void()> hook);
    BlackListPanel *panel = nullptr;
};

} // namespace tariffs
