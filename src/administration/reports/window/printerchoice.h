#pragma once

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace reports {

// The printers the print dialog offers and the printer the report prints on.
// Failures raise AppError.
class PrinterChoice {
public:
    virtual ~PrinterChoice() = default;

    virtual QStringList printerNames() const = 0;
    // The printer the report prints on now.
    virtual QString currentPrinter() const = 0;
    virtual void selectPrinter(const QString &name) = 0;
    // The system's set-up dialog of the current printer (paper, orientation...).
    virtual void editProperties(QWidget *parent) = 0;
};

// The system's printers; the current one is the printer object's.
class SystemPrinters : public PrinterChoice {
public:
    explicit SystemPrinters(QPrinter &printer);

    QStringList printerNames() const override;
    QString currentPrinter() const override;
    void selectPrinter(const QString &name) override;
    void editProperties(QWidget *parent) override;

private:
    QPrinter &m_printer;
};

} // namespace reports
