#pragma once

#include "administration/tariffs/core/tariffsql.h"
#include "shared/window/tfrmdialog.h"

#include <QString>

#include <functional>

class Database;
class DataGrid;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SqlGridModel;

namespace tariffs {

class TSprEditButton;

// A price typed with "," or "." as decimal separator; empty text is 0.
double PriceOf(const QString &text);
QString PriceText(double value);
// A time edit (hours:minutes), empty shown as ":".
QLineEdit *NewTimeEdit(const QString &name, QWidget *parent);
// The zone picker of the tariff windows.
TSprEditButton *NewZonePicker(Database &db, const QString &caption, QWidget *parent);

// "Имеющиеся формулы расчета": the formulas the codes use; a double click confirms.
class TfrmSelFormula : public TfrmDialog {
    Q_OBJECT
public:
    TfrmSelFormula(Database &db, const QString &current, QWidget *parent = nullptr);
    QString formula() const;
    DataGrid *grid = nullptr;

private:
    SqlGridModel *m_query = nullptr;
};

// PickFormula: the chosen formula trimmed, empty when cancelled or the list is empty.
// run shows the dialog (tests replace it).
QString PickFormula(Database &db, const QString &current, QWidget *parent,
                    const std::function<bool(TfrmSelFormula &)> &run = {});

// "Коды городов, тарифы": one code (add and edit), or the values for all codes of a zone.
class TfrmPhoneControl : public TfrmDialog {
    Q_OBJECT
public:
    enum class Mode { Code, Zone };
    TfrmPhoneControl(Database &db, Mode mode, QWidget *parent = nullptr);

    void setRow(const CodeRow &row);
    CodeRow row() const;
    Mode mode() const { return m_mode; }

    QLineEdit *edtShablon = nullptr;
    QLineEdit *edtPdirection = nullptr;
    QCheckBox *chbKontrol = nullptr;
    QLineEdit *edt1T1 = nullptr;
    QLineEdit *edt2T1 = nullptr;
    QLineEdit *edtDay = nullptr;
    QLineEdit *edt_plata_mest_netD = nullptr;
    QLineEdit *edt1T2 = nullptr;
    QLineEdit *edt2T2 = nullptr;
    QLineEdit *edtNight = nullptr;
    QLineEdit *edt_plata_mest_netN = nullptr;
    QCheckBox *chbVyhodnye = nullptr;
    QCheckBox *chbIsMobile = nullptr;
    QLabel *lblZone = nullptr;
    TSprEditButton *sprZone = nullptr;
    QLineEdit *edtFormula = nullptr;
    QLabel *lblTryOut = nullptr;
    QPushButton *btnHolidays = nullptr;
    QPushButton *btnPickFormula = nullptr;

    // "Праздники" and "Выбрать из имеющихся" open these (tests replace them).
    std::function<void()> showHolidays;
    std::function<bool(TfrmSelFormula &)> runFormulaList;

protected:
    void accept() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showTryOut();

    Database &m_db;
    Mode m_mode;
    CodeRow m_row;
};

// "Применение формулы": one formula for the listed codes.
class TfrmChFormulaAll : public TfrmDialog {
    Q_OBJECT
public:
    // dayPrice, localPrice: the current row's, for the try-out.
    TfrmChFormulaAll(Database &db, const QString &formula, double dayPrice, double localPrice,
                     QWidget *parent = nullptr);
    QLineEdit *edtFormula = nullptr;
    QLabel *lblTryOut = nullptr;
    QPushButton *btnPickFormula = nullptr;
    std::function<bool(TfrmSelFormula &)> runFormulaList;
};

// "Применение дат": the four tariff times for the listed codes.
class TfrmChDateAll : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmChDateAll(const TariffTimes &times, QWidget *parent = nullptr);
    TariffTimes times() const;
    QLineEdit *edt1T1 = nullptr;
    QLineEdit *edt2T1 = nullptr;
    QLineEdit *edt1T2 = nullptr;
    QLineEdit *edt2T2 = nullptr;
};

// "Изменять по всему тарифному плану и зоне": the local-network fees of a zone (or of
// the whole plan); stays open for further zones until "Закрыть".
class TfrmChangeTar2 : public TfrmDialog {
    Q_OBJECT
public:
    TfrmChangeTar2(Database &db, QWidget *parent = nullptr);
    TSprEditButton *sprZone = nullptr;
    QLineEdit *edtMestDay = nullptr;
    QLineEdit *edtMestNight = nullptr;
    QPushButton *btnApply = nullptr;
    // "Применить к зоне:" (the tab asks and changes).
    std::function<void()> onApply;
};

// "Зоны": the zone the selected codes move to.
class TfrmMoveZone : public TfrmDialog {
    Q_OBJECT
public:
    TfrmMoveZone(Database &db, QWidget *parent = nullptr);
    TSprEditButton *sprZone = nullptr;
};

} // namespace tariffs
