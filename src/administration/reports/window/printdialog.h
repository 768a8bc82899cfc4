#pragma once

#include "administration/reports/core/printing.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace reports {

class PrinterChoice;

// The print dialog ("Печать") the preview shows before printing: the printer, the
// copies and the pages. Choosing a printer in the list makes it the report's printer
// at once; leaving without OK selects the printer of the opening again. After OK,
// options() tells what to print.
class TfrPrintForm : public QDialog {
    Q_OBJECT
public:
    // pageCount and currentPage (1-based) of the report being printed.
    TfrPrintForm(PrinterChoice &printers, int pageCount, int currentPage, QWidget *parent = nullptr);

    PrintOptions options() const { return m_options; }

    QListWidget *printerList() const { return m_printers; }
    QPushButton *propertiesButton() const { return m_properties; }
    QLineEdit *copiesEdit() const { return m_copies; }
    QToolButton *copiesUp() const { return m_copiesUp; }
    QToolButton *copiesDown() const { return m_copiesDown; }
    QRadioButton *allPages() const { return m_all; }
    QRadioButton *currentPageButton() const { return m_current; }
    QRadioButton *numberedPages() const { return m_numbered; }
    QLineEdit *numbersEdit() const { return m_numbers; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *helpButton() const { return m_help; }

public slots:
    void accept() override;
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    void fillPrinters();
    void selectCurrentInList();
    void printerChosen();
    void showProperties();
    void stepCopies(int step);
    // The copies typed, or 0 (after a message) when they are not a whole number from 1.
    int copiesOrComplain();

    PrinterChoice &m_choice;
    int m_pageCount;
    int m_currentPage;
    QString m_openingPrinter;
    PrintOptions m_options;
    bool m_filling = false;

    QListWidget *m_printers = nullptr;
    QPushButton *m_properties = nullptr;
    QLineEdit *m_copies = nullptr;
    QToolButton *m_copiesUp = nullptr;
    QToolButton *m_copiesDown = nullptr;
    QRadioButton *m_all = nullptr;
    QRadioButton *m_current = nullptr;
    QRadioButton *m_numbered = nullptr;
    QLineEdit *m_numbers = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;
};

} // namespace reports
