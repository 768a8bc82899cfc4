#pragma once

#include "administration/browsing/window/printpeople.h"
#include "shared/window/tfrmdialog.h"

#include <QList>

#include <exception>
#include <functional>

class Database;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace browsing {

// The per-employee summary by dialled prefixes: non-modal, one instance, following the
// main window's current call. Keeps its position, the seven prefixes and "За период
// дат" in its section of Setting/General.ini.
class TfrmSelectedSotr : public TfrmDialog {
    Q_OBJECT
public:
    static constexpr int PrefixCount = 7;

    TfrmSelectedSotr(Database &db, PrintHook print, QWidget *parent = nullptr);
    ~TfrmSelectedSotr() override;

    // The main window's current call: its employee's name (the caption), owner and
    // organisation name. clearCurrentCall: the call list is empty.
    void setCurrentCall(const QString &peName, qint64 ownerExt, const QString &orgName);
    void clearCurrentCall();

    // "Печать": the checks, the temporary table, the box when nothing is found and the
    // hook; the table is dropped on every path. Errors are raised as "Ошибка № 379 ".
    void print();
    // Where errors of the "Печать" button go (the program's handler); unset: an error box.
    std::function<void(const std::exception &)> errorHandler;

    QList<QLineEdit *> edits; // the prefixes
    QLabel *lblInfo = nullptr;
    QCheckBox *chbPeriod = nullptr; // "За период дат"
    QDateEdit *dp1 = nullptr;
    QDateEdit *dp2 = nullptr;
    QPushButton *btnQuick = nullptr;
    QPushButton *btnPrint = nullptr;

protected:
    void storeControls() override;

private:
    void quickPeriod();
    void printClicked();
    void loadControls();

    Database &m_db;
    PrintHook m_print;
    bool m_hasCall = false;
    qint64 m_ownerExt = 0;
    QString m_orgName;
};

} // namespace browsing
