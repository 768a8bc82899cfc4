#pragma once

// "Оповещения и бюджеты": the alert rules and the monthly budgets, for administrators.
// Every change goes through the core (alerts::SaveRule...), which checks the right and the
// values; a refusal is shown with the core's text and changes nothing.

#include "administration/alerts/core/alertrules.h"
#include "shared/window/tfrmdialog.h"

#include <QList>

class Database;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimeEdit;

namespace alerts {

class TfrmAlertRules : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmAlertRules(Database &db, QWidget *parent = nullptr);

    QTabWidget *pages() const { return m_pages; }
    QTableWidget *ruleList() const { return m_rules; }
    QTableWidget *budgetList() const { return m_budgets; }

    // The rule the form shows; what saveRule stores.
    AlertRule formRule() const;
    void setFormRule(const AlertRule &rule);
    Budget formBudget() const;
    void setFormBudget(const Budget &budget);

    // The buttons: a new rule in the form, the form stored, the chosen rule removed (asked first).
    void newRule();
    bool saveRule();
    void deleteRule();
    void newBudget();
    bool saveBudget();
    void deleteBudget();

private:
    QWidget *buildRulesPage();
    QWidget *buildBudgetsPage();
    void reloadRules(qint64 select = 0);
    void reloadBudgets(qint64 select = 0);
    void fillTargets(int kind);
    void ruleChosen();
    void budgetChosen();
    // Runs a change; a refusal is shown. False when it was refused.
    bool change(const std::function<void()> &what);

    Database &m_db;
    QTabWidget *m_pages = nullptr;
    QTableWidget *m_rules = nullptr;
    QList<AlertRule> m_ruleRows;
    qint64 m_ruleId = 0;
    QLineEdit *m_name = nullptr;
    QCheckBox *m_enabled = nullptr;
    QComboBox *m_severity = nullptr;
    QComboBox *m_calls = nullptr;
    QLineEdit *m_prefix = nullptr;
    QLineEdit *m_direction = nullptr;
    QTimeEdit *m_from = nullptr;
    QTimeEdit *m_to = nullptr;
    QList<QCheckBox *> m_days; // Monday to Sunday, then holidays
    QSpinBox *m_minSec = nullptr;
    QDoubleSpinBox *m_minCost = nullptr;
    QLineEdit *m_line = nullptr;
    QSpinBox *m_ext = nullptr;
    QSpinBox *m_window = nullptr;
    QSpinBox *m_maxCalls = nullptr;
    QDoubleSpinBox *m_maxMoney = nullptr;
    QCheckBox *m_perExt = nullptr;
    QLineEdit *m_recipients = nullptr;

    QTableWidget *m_budgets = nullptr;
    QList<Budget> m_budgetRows;
    qint64 m_budgetId = 0;
    QComboBox *m_budgetKind = nullptr;
    QComboBox *m_target = nullptr;
    QDoubleSpinBox *m_limit = nullptr;
    QLineEdit *m_budgetRecipients = nullptr;
};

} // namespace alerts
