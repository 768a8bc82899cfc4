#pragma once

#include "administration/browsing/core/periods.h"
#include "shared/window/tfrmdialog.h"

#include <QDateTime>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace browsing {

// The period dialog: a day, a month, a quarter or a free interval.
class Tfrm_GetPeriod : public TfrmDialog {
    Q_OBJECT
public:
    explicit Tfrm_GetPeriod(QWidget *parent = nullptr);

    // Sets the controls from a period (the initial mode).
    void setPeriod(const QDate &start, const QDate &end);
    // The controls now, and the period they give.
    PeriodControls controls() const;
    QDate periodStart() const { return m_start; }
    QDate periodEnd() const { return m_end; }

    QRadioButton *rbDay = nullptr;
    QRadioButton *rbMonth = nullptr;
    QRadioButton *rbQuarter = nullptr;
    QRadioButton *rbInterval = nullptr;
    QDateEdit *DateEdit = nullptr;
    QComboBox *cbMonth = nullptr;
    QSpinBox *ceMonthYear = nullptr;
    QComboBox *cbQuarter = nullptr;
    QSpinBox *ceQuarterYear = nullptr;
    QDateEdit *StDateEdit = nullptr;
    QDateEdit *EdDateEdit = nullptr;
    QCheckBox *cbFromYear = nullptr;
    QCheckBox *cbFromQuarter = nullptr;
    QCheckBox *cbFromMonth = nullptr;
    QLabel *pnlInfo = nullptr;

protected:
    void accept() override;

private:
    void recompute();
    void applyControls(const PeriodControls &c);
    bool m_setting = false;
    QDate m_start;
    QDate m_end;
};

// Asks for a period preset with start and end (a null value means today); on OK writes
// the chosen dates back and returns true.
bool AskPeriod(QDateTime &start, QDateTime &end, const QString &captionSuffix = QString(), QWidget *parent = nullptr);

} // namespace browsing
