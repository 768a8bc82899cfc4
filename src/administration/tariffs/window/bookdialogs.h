#pragma once

#include "shared/window/referencebookpanel.h"
#include "shared/window/tfrmdialog.h"

#include <QDate>
#include <QString>

#include <functional>

class Database;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tariffs {

// "Тарифный план": a new plan copied from an existing one, or a plan's name and note.
class TfrmCreatePlan : public TfrmDialog {
    Q_OBJECT
public:
    // isNew: the plan to copy from is chosen from the list; else the list shows planId, disabled.
    TfrmCreatePlan(Database &db, bool isNew, qint64 planId = 0, QWidget *parent = nullptr);
    qint64 sourcePlan() const;

    QLabel *lblName = nullptr;
    QLineEdit *edtName = nullptr;
    QLabel *lblbCurrName = nullptr;
    QLabel *lblCopyNote = nullptr; // says that the copies keep their formulas
    QComboBox *cbbTarPlan = nullptr;
    QPlainTextEdit *memNote = nullptr;

protected:
    void accept() override;

private:
    bool m_isNew;
};

// "Зоны": a zone's name. The check on OK refuses a name another zone has; onTaken moves
// the zone list to it.
class TfrmZone : public TfrmDialog {
    Q_OBJECT
public:
    TfrmZone(Database &db, qint64 zoneId, const QString &name, QWidget *parent = nullptr);
    QLineEdit *edtNameZone = nullptr;
    std::function<void(const QString &name)> onTaken;

protected:
    void accept() override;
    void showEvent(QShowEvent *event) override;

private:
    Database &m_db;
    qint64 m_zoneId;
};

// "Черный список номеров": a number and its note.
class TfrmEditBL : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmEditBL(QWidget *parent = nullptr);
    QLineEdit *edtBLn = nullptr;
    QLineEdit *edtDescr = nullptr;

protected:
    void accept() override;
};

// "Праздник": a holiday's date and name.
class TfrmEditHoliday : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmEditHoliday(QWidget *parent = nullptr);
    QDateEdit *dpHol = nullptr;
    QLineEdit *edtNameHol = nullptr;

protected:
    void accept() override;
};

// The holiday list of the "Праздники" window.
class HolidayPanel : public ReferenceBookPanel {
    Q_OBJECT
public:
    HolidayPanel(Database &db, const LogFile &log, QWidget *parent = nullptr);
    QToolButton *btnAdd = nullptr;
    QToolButton *btnDel = nullptr;
    QToolButton *btnEdit = nullptr;
    // Shows the holiday dialog modally; true on OK. Tests replace it.
    std::function<bool(TfrmEditHoliday &)> runDialog;

protected:
    void addRow() override;
    void editRow(int row) override;
    void deleteRow(int row) override;

private:
    void editHoliday(qint64 id, const QString &name, const QDate &date);
};

// "Праздники": the holiday calendar, opened from the code dialog.
class TfrmHolidays : public TfrmDialog {
    Q_OBJECT
public:
    TfrmHolidays(Database &db, QWidget *parent = nullptr);
    HolidayPanel *panel = nullptr;
    // Opens the list; a failure is logged and shown ("Ошибка № 327 "), the window stays.
    void openList();

private:
    Database &m_db;
};

} // namespace tariffs
