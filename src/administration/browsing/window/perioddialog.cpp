#include "administration/browsing/window/perioddialog.h"

#include "shared/core/programlocale.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace browsing {

Tfrm_GetPeriod::Tfrm_GetPeriod(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("frm_GetPeriod"));
    setWindowTitle(QStringLiteral("Выбор периода"));
    auto *grid = new QGridLayout(body());
    rbDay = new QRadioButton(QStringLiteral("&День"), body());
    rbMonth = new QRadioButton(QStringLiteral("&Месяц"), body());
    rbQuarter = new QRadioButton(QStringLiteral("&Квартал"), body());
    rbInterval = new QRadioButton(QStringLiteral("&Интервал"), body());
    DateEdit = new QDateEdit(body());
    cbMonth = new QComboBox(body());
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    for (int m = 1; m <= 12; ++m)
        cbMonth->addItem(russian.standaloneMonthName(m, QLocale::LongFormat));
    ceMonthYear = new QSpinBox(body());
    cbQuarter = new QComboBox(body());
    for (int q = 1; q <= 4; ++q)
        cbQuarter->addItem(QString::asprintf("%d Квартал", q));
    ceQuarterYear = new QSpinBox(body());
    for (QSpinBox *s : {ceMonthYear, ceQuarterYear})
        s->setRange(1900, 2999);
    StDateEdit = new QDateEdit(body());
    EdDateEdit = new QDateEdit(body());
    for (QDateEdit *d : {DateEdit, StDateEdit, EdDateEdit})
        d->setCalendarPopup(true);
    cbFromYear = new QCheckBox(QStringLiteral("С начала года"), body());
    cbFromQuarter = new QCheckBox(QStringLiteral("С начала квартала"), body());
    cbFromMonth = new QCheckBox(QStringLiteral("С начала месяца"), body());
    pnlInfo = new QLabel(body());
    grid->addWidget(rbDay, 0, 0);
    grid->addWidget(DateEdit, 0, 1);
    grid->addWidget(rbMonth, 1, 0);
    grid->addWidget(cbMonth, 1, 1);
    grid->addWidget(ceMonthYear, 1, 2);
    grid->addWidget(rbQuarter, 2, 0);
    grid->addWidget(cbQuarter, 2, 1);
    grid->addWidget(ceQuarterYear, 2, 2);
    grid->addWidget(rbInterval, 3, 0);
    grid->addWidget(StDateEdit, 3, 1);
    grid->addWidget(EdDateEdit, 3, 2);
    grid->addWidget(cbFromYear, 4, 0);
    grid->addWidget(cbFromQuarter, 4, 1);
    grid->addWidget(cbFromMonth, 4, 2);
    grid->addWidget(pnlInfo, 5, 0, 1, 3);
    btnOk()->setText(QStringLiteral("Ok"));
    btnCancel()->setText(QStringLiteral("Отмена"));

    applyControls(PeriodControls::fresh(QDate::currentDate()));
    const auto changed = [this] {
        if (!m_setting)
            recompute();
    };
    for (QRadioButton *r : {rbDay, rbMonth, rbQuarter, rbInterval})
        connect(r, &QRadioButton::toggled, this, changed);
    for (QComboBox *c : {cbMonth, cbQuarter})
        connect(c, qOverload<int>(&QComboBox::currentIndexChanged), this, changed);
    for (QSpinBox *s : {ceMonthYear, ceQuarterYear})
        connect(s, qOverload<int>(&QSpinBox::valueChanged), this, changed);
    for (QDateEdit *d : {DateEdit, StDateEdit, EdDateEdit})
        connect(d, &QDateEdit::dateChanged, this, changed);
    for (QCheckBox *box : {cbFromYear, cbFromQuarter, cbFromMonth})
        connect(box, &QCheckBox::toggled, this, [this, box, changed](bool on) {
            if (on && !m_setting) {
                const QSignalBlocker b1(cbFromYear), b2(cbFromQuarter), b3(cbFromMonth);
                for (QCheckBox *other : {cbFromYear, cbFromQuarter, cbFromMonth})
                    if (other != box)
                        other->setChecked(false);
            }
            changed();
        });
    connect(StDateEdit, &QDateEdit::editingFinished, this, [this] {
        if (StDateEdit->date() > EdDateEdit->date())
            EdDateEdit->setDate(StDateEdit->date());
    });
    connect(EdDateEdit, &QDateEdit::editingFinished, this, [this] {
        if (EdDateEdit->date() < StDateEdit->date())
            StDateEdit->setDate(EdDateEdit->date());
    });
    recompute();
    finishSetUp();
}

void Tfrm_GetPeriod::applyControls(const PeriodControls &c)
{
    m_setting = true;
    DateEdit->setDate(c.day);
    cbMonth->setCurrentIndex(c.month - 1);
    ceMonthYear->setValue(c.monthYear);
    cbQuarter->setCurrentIndex(c.quarter);
    ceQuarterYear->setValue(c.quarterYear);
    StDateEdit->setDate(c.stDate);
    EdDateEdit->setDate(c.edDate);
    rbDay->setChecked(c.mode == PeriodMode::Day);
    rbMonth->setChecked(c.mode == PeriodMode::Month);
    rbQuarter->setChecked(c.mode == PeriodMode::Quarter);
    rbInterval->setChecked(c.mode == PeriodMode::Interval);
    cbFromYear->setChecked(c.fromYear);
    cbFromQuarter->setChecked(c.fromQuarter);
    cbFromMonth->setChecked(c.fromMonth);
    m_setting = false;
}

PeriodControls Tfrm_GetPeriod::controls() const
{
    PeriodControls c;
    c.mode = rbDay->isChecked()       ? PeriodMode::Day
             : rbMonth->isChecked()   ? PeriodMode::Month
             : rbQuarter->isChecked() ? PeriodMode::Quarter
                                      : PeriodMode::Interval;
    c.day = DateEdit->date();
    c.month = cbMonth->currentIndex() + 1;
    c.monthYear = ceMonthYear->value();
    c.quarter = cbQuarter->currentIndex();
    c.quarterYear = ceQuarterYear->value();
    c.stDate = StDateEdit->date();
    c.edDate = EdDateEdit->date();
    c.fromYear = cbFromYear->isChecked() && PeriodControls::fromYearEnabled(c.mode);
    c.fromQuarter = cbFromQuarter->isChecked() && PeriodControls::fromQuarterEnabled(c.mode);
    c.fromMonth = cbFromMonth->isChecked() && PeriodControls::fromMonthEnabled(c.mode);
    return c;
}

void Tfrm_GetPeriod::setPeriod(const QDate &start, const QDate &end)
{
    applyControls(PeriodControls::fromPeriod(start, end, QDate::currentDate()));
    recompute();
}

void Tfrm_GetPeriod::recompute()
{
    const PeriodControls c = controls();
    c.compute(m_start, m_end);
    cbQuarter->setEnabled(c.mode == PeriodMode::Quarter);
    ceQuarterYear->setEnabled(c.mode == PeriodMode::Quarter);
    cbMonth->setEnabled(c.mode == PeriodMode::Month);
    ceMonthYear->setEnabled(c.mode == PeriodMode::Month);
    DateEdit->setEnabled(c.mode == PeriodMode::Day);
    StDateEdit->setEnabled(c.mode == PeriodMode::Interval);
    EdDateEdit->setEnabled(c.mode == PeriodMode::Interval);
    cbFromYear->setEnabled(PeriodControls::fromYearEnabled(c.mode));
    cbFromQuarter->setEnabled(PeriodControls::fromQuarterEnabled(c.mode));
    cbFromMonth->setEnabled(PeriodControls::fromMonthEnabled(c.mode));
    pnlInfo->setText(QStringLiteral("Выбран период с %1 по %2").arg(DateText(m_start), DateText(m_end)));
    btnOk()->setEnabled(m_start.isValid() && m_end.isValid());
}

void Tfrm_GetPeriod::accept()
{
    recompute();
    TfrmDialog::accept();
}

bool AskPeriod(QDateTime &start, QDateTime &end, const QString &captionSuffix, QWidget *parent)
{
    Tfrm_GetPeriod dialog(parent);
    const QDate today = QDate::currentDate();
    dialog.setPeriod(start.isValid() ? start.date() : today, end.isValid() ? end.date() : today);
    if (!captionSuffix.isEmpty())
        dialog.setWindowTitle(dialog.windowTitle() + captionSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    start = QDateTime(dialog.periodStart(), QTime(0, 0));
    end = QDateTime(dialog.periodEnd(), QTime(0, 0));
    return true;
}

} // namespace browsing
