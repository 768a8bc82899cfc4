#pragma once

#include "administration/browsing/core/searches.h"
#include "shared/window/tfrmdialog.h"

#include <QList>
#include <QSqlRecord>

#include <exception>
#include <functional>

class Database;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace browsing {

// The ten search windows of the main toolbar (tags 2..11).
enum class SearchKind {
    Department,
    Division,
    Position,
    People,
    InternalNumbers,
    DialledNumbers,
    Duration,
    Lines,
    Mobiles,
    TarPlans
};

// A search window: its own controls, the period and direction, "Найти" and "Ok".
// The search's text goes to the main window through the apply function.
//
// Each window keeps its position and its typed controls (prefix edit, internal
// numbers memo, minutes) in its own section of Setting/General.ini, named after its
// form ("TfrmSearchCallNumb", ...). In the list windows a new selection runs the
// search at once; the employee and position windows first show the chosen row's
// internal number or position name in their label.
class TfrmSearch : public TfrmDialog {
    Q_OBJECT
public:
    // orgKey: the main window's organisation key when the search runs.
    TfrmSearch(SearchKind kind, Database &db, std::function<QString()> orgKey,
               std::function<void(const QString &)> apply, QWidget *parent = nullptr);
    ~TfrmSearch() override;

    SearchKind kind() const { return m_kind; }
    // The query of the controls now; empty (message shown) when something is missing.
    QString searchText();
    // The search: builds the text and hands it to the apply function. Errors of the
    // internal number, tariff plan and mobile searches are raised with their numbers
    // ("Ошибка № 567-0033 ", "Ошибка № 372 ", "Ошибка № 371 ").
    void runSearch();
    // "Найти" and a new list selection: runSearch, errors to errorHandler.
    void find();
    // Where errors of find() go (the program's handler); unset: an error box.
    std::function<void(const std::exception &)> errorHandler;

    // The row of the list query located for the selected entry (employee and
    // position searches); empty before the first selection change.
    QSqlRecord locatedRow() const { return m_rows.value(m_located); }
    // The period and criteria of the last search handed to the main window.
    const SearchTitle &lastTitle() const { return m_title; }

    QDateEdit *dp1 = nullptr;
    QDateEdit *dp2 = nullptr;
    QCheckBox *cbPeriod = nullptr;       // "За период"
    QButtonGroup *rgDirection = nullptr; // 0 out, 1 in, 2 all
    QComboBox *cbList = nullptr;         // department, division, employee, position, line
    QListWidget *checkList = nullptr;    // tariff plans, mobile operators
    QLineEdit *edText = nullptr;         // prefixes
    QPlainTextEdit *memo = nullptr;      // internal numbers
    QSpinBox *seMinutes = nullptr;
    QLabel *lblInfo = nullptr;
    QPushButton *btnFind = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void storeControls() override;

private:
    void fillList();
    void listChanged(int index);
    SearchCommon common() const;
    SearchTitle title() const;
    void loadControls();

    SearchKind m_kind;
    Database &m_db;
    std::function<QString()> m_orgKey;
    std::function<void(const QString &)> m_apply;
    QList<qint64> m_ids;      // ids parallel to cbList / checkList
    QList<QSqlRecord> m_rows; // employee and position: the list query's rows
    int m_located = -1;
    SearchTitle m_title;
};

} // namespace browsing
