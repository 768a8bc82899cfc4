#pragma once

#include "shared/window/tfrmdialog.h"

#include <exception>
#include <functional>

class Database;
class QProgressBar;
class QPushButton;

namespace maintenance {

// "Системные": the administrator's tools for the call database. The check of the tables
// with the employees' report, the schema upgrade, the clearing of the call tables
// (enabled by Ctrl+Del for as long as the window stays open) and the script window.
class TfrmRepair : public TfrmDialog {
    Q_OBJECT
public:
    // refreshCallList: the main window's list is reloaded after a clearing (may be empty).
    TfrmRepair(Database &db, std::function<void()> refreshCallList, QWidget *parent = nullptr);

    void btnCheckBaseClick();
    void btnUpdateBaseClick();
    void btnDelAllClick();
    void btnDelWorkTableClick();
    void btnRunScriptClick();
    // Ctrl+Del: the two clearing buttons come on.
    void enableClearing();

    QPushButton *checkButton() const { return btnCheckBase; }
    QPushButton *upgradeButton() const { return btnUpdateBase; }
    QPushButton *clearAllButton() const { return btnDelAll; }
    QPushButton *clearWorkButton() const { return btnDelWorkTable; }
    QPushButton *scriptButton() const { return btnRunScript; }
    QProgressBar *progressBar() const { return Gauge; }

    // Errors of the upgrade and the clearings go here (the program's handler); unset,
    // they are logged and shown by the window itself.
    std::function<void(const std::exception &)> errorHandler;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reportError(const std::exception &e);

    Database &m_db;
    std::function<void()> m_refresh;
    QPushButton *btnCheckBase = nullptr;
    QPushButton *btnUpdateBase = nullptr;
    QPushButton *btnDelAll = nullptr;
    QPushButton *btnDelWorkTable = nullptr;
    QPushButton *btnRunScript = nullptr;
    QProgressBar *Gauge = nullptr;
};

} // namespace maintenance
