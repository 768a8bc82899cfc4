#pragma once

#include "searches.h"
#include "tfrmdialog.h"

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

// The ten search windows of the main toolbar (tags 2..11).
enum class SearchKind { Department, Division, Position, People, InternalNumbers, DialledNumbers, Duration, Lines, Mobiles, TarPlans };

// A search window: its own controls, the period and direction, "Найти" and "Ok".
// The search's text goes to the main window through the apply function.
class TfrmSearch : public TfrmDialog {
    Q_OBJECT
public:
    // orgKey: the main window's organisation key when the search runs.
    TfrmSearch(SearchKind kind, Database &db, std::function<QString()> orgKey, std::function<void(const QString &)> apply,
               QWidget *parent = nullptr);

    SearchKind kind() const { return m_kind; }
    // The query of the controls now; empty (message shown) when something is missing.
    QString searchText();
    // "Найти".
    void runSearch();

    QDateEdit *dp1 = nullptr;
    QDateEdit *dp2 = nullptr;
    QCheckBox *cbPeriod = nullptr;   // "За период"
    QButtonGroup *rgDirection = nullptr; // 0 out, 1 in, 2 all
    QComboBox *cbList = nullptr;     // department, division, employee, position, line
    QListWidget *checkList = nullptr; // tariff plans, mobile operators
    QLineEdit *edText = nullptr;     // prefixes
    QPlainTextEdit *memo = nullptr;  // internal numbers
    QSpinBox *seMinutes = nullptr;
    QLabel *lblInfo = nullptr;
    QPushButton *btnFind = nullptr;

private:
    void fillList();
    SearchCommon common() const;
    SearchKind m_kind;
    Database &m_db;
    std::function<QString()> m_orgKey;
    std::function<void(const QString &)> m_apply;
    QList<qint64> m_ids; // ids parallel to cbList / checkList
    QStringList m_extra; // employee: internal numbers
};
