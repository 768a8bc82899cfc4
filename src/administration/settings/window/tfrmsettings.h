#pragma once

#include "administration/reports/core/reportvariables.h"
#include "shared/window/tfrmdialog.h"

#include <QList>
#include <QPointer>

#include <functional>

class Database;
class QLabel;
class QTabWidget;
class SettingsTab;

namespace settings {

struct ProgramSettings;
class ColoursTab;
class FirmTab;
class GeneralTab;
class LinesTab;

// Makes the tab of an index that another subsystem supplies (1, 2, 3, 7); null for
// none yet (the window shows a placeholder).
using SettingsTabFactory = std::function<SettingsTab *(int index, QWidget *parent)>;

// "Настройки": the program's settings in eight tabs. It edits the program-wide settings
// it is given; closing it by any means stores every control into them, writes consts.ini
// and announces the refresh timer's settings. Esc does not close it: it clears the
// search filters of the tariffs and the zones.
class TfrmSettings : public TfrmDialog {
    Q_OBJECT
public:
    enum TabIndex {
        tabGeneral = 0,
        tabTarPlans = 1,
        tabTariffs = 2,
        tabZones = 3,
        tabLines = 4,
        tabFirm = 5,
        tabColours = 6,
        tabBlackList = 7
    };

    TfrmSettings(Database &db, ProgramSettings &settings, const SettingsTabFactory &tabs = {},
                 QWidget *parent = nullptr);
    ~TfrmSettings() override;

    QTabWidget *pages() const { return m_pages; }
    GeneralTab *generalTab() const { return m_general; }
    LinesTab *linesTab() const { return m_lines; }
    FirmTab *firmTab() const { return m_firm; }
    ColoursTab *coloursTab() const { return m_colours; }
    // The supplied tab of an index; null for a placeholder or one of the window's own.
    SettingsTab *suppliedTab(int index) const;

    QLabel *lblRecCount = nullptr;
    QLabel *lblTarPlanInfo = nullptr;

    // Runs a report: the preview (or the designer) of the template over the rows of sql.
    // reports::PrintReport unless replaced (checks).
    std::function<void(const QString &templateName, const QString &sql, const reports::ReportVariables &variables,
                       const std::function<void()> &whenEmpty)>
        runReport;

    // "Печать" of the line list.
    void printLines();

signals:
    // The window closed: the automatic import is on or off, every `minutes` minutes.
    void refreshTimerChanged(bool enabled, int minutes);
    // A colour changed: the grids should be painted again.
    void coloursChanged();

protected:
    void done(int result) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The current supplied tab's items after the popup's own (the code list's "Перевести
    // в другую зону" on "Тарифы").
    void prepareGridMenu(QMenu *menu, DataGrid *grid) override;

private:
    void tabChanged(int index);
    void showLabels();
    // The closing steps; once per showing.
    void closing();

    Database &m_db;
    ProgramSettings &m_settings;
    QTabWidget *m_pages = nullptr;
    GeneralTab *m_general = nullptr;
    LinesTab *m_lines = nullptr;
    FirmTab *m_firm = nullptr;
    ColoursTab *m_colours = nullptr;
    QList<QPointer<SettingsTab>> m_supplied; // by index; null where the window's own tab is
    QList<QAction *> m_tabMenuItems;         // what prepareGridMenu added last
    bool m_shown = false;
    bool m_closed = false;
};

} // namespace settings
