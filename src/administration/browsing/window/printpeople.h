#pragma once

#include "administration/browsing/core/reportqueries.h"
#include "shared/window/tfrmdialog.h"

#include <exception>
#include <functional>

class Database;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace reports {
class ReportVariables;
}

namespace browsing {

// Where a dialog hands its report: the template, the query and the variables. The main
// window sets it to its own printReport, which decides between preview and designer.
using PrintHook =
    std::function<void(const QString &templateName, const QString &sql, const reports::ReportVariables &variables)>;

// The "Печать" button of a print dialog: print(), with an error handed to errorHandler,
// or, without one, logged and shown in an error box.
void RunPrintButton(Database &db, const std::function<void(const std::exception &)> &errorHandler,
                    const std::function<void()> &print);

// The employee print dialog ("Сотрудники") and, without the employee list, the line
// print dialog ("Линии"). Each keeps its position, the three "all" boxes, the prefix
// and the direction in its own section of Setting/General.ini.
class TfrmPrintPeople : public TfrmDialog {
    Q_OBJECT
public:
    enum class Mode { People, Lines };

    // orgKey and orgName: the main window's organisation (AllOrgKey: all).
    TfrmPrintPeople(Database &db, const QString &orgKey, const QString &orgName, PrintHook print,
                    QWidget *parent = nullptr);
    ~TfrmPrintPeople() override;

    Mode mode() const { return m_mode; }
    // The report's conditions as the controls give them now.
    PrintDialogFilter filter() const;
    // "Печать": the variables and the query, the box when nothing is found, then the hook.
    // Errors are raised.
    void print();
    // Where errors of the "Печать" button go (the program's handler); unset: an error box.
    std::function<void(const std::exception &)> errorHandler;

    QDateEdit *dp1 = nullptr;
    QDateEdit *dp2 = nullptr;
    QPushButton *btnQuick = nullptr;  // "Быстрый выбор"
    QComboBox *cbbSotr = nullptr;     // employees (People only)
    QCheckBox *chbAllSotr = nullptr;  // "Все сотрудники" (People only)
    QListWidget *chbLb = nullptr;     // external lines, checkable
    QCheckBox *chbAllLines = nullptr; // "Все линии"
    QLineEdit *edPrefix = nullptr;    // "Номера начинающиеся с..."
    QCheckBox *chbAllNumbers = nullptr;
    QButtonGroup *rgDirection = nullptr; // 0 out, 1 in, 2 all
    QPushButton *btnPrint = nullptr;

protected:
    TfrmPrintPeople(Mode mode, Database &db, const QString &orgKey, const QString &orgName, PrintHook print,
                    QWidget *parent);
    void storeControls() override;

private:
    void fillLists();
    void quickPeriod();
    void printClicked();
    void loadControls();

    Mode m_mode;
    Database &m_db;
    QString m_orgKey;
    QString m_orgName;
    PrintHook m_print;
    QList<qint64> m_people; // ids parallel to cbbSotr
};

// The line print dialog: the employee dialog without its employee list.
class TfrmPrintLines : public TfrmPrintPeople {
    Q_OBJECT
public:
    TfrmPrintLines(Database &db, const QString &orgKey, const QString &orgName, PrintHook print,
                   QWidget *parent = nullptr);
};

} // namespace browsing
