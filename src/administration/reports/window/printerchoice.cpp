/*
 * Answers the print dialog's questions about printers from one QPrinter that the caller owns, so a
 * choice made here is at once the printer the report uses.
 */
#include "administration/reports/window/printerchoice.h"

#include "shared/core/apperror.h"

#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace reports {

SystemPrinters::SystemPrinters(QPrinter &printer) : m_printer(printer) {}

QStringList SystemPrinters::printerNames() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString SystemPrinters::currentPrinter() const
{
    const QString name = m_printer.printerName();
    return name.isEmpty() ? QPrinterInfo::defaultPrinterName() : name;
}

void SystemPrinters::selectPrinter(const QString &name)
{
    m_printer.setPrinterName(name);
    // The name is read back because setPrinterName() returns nothing that would tell of a failure.
    if (m_printer.printerName() != name || !m_printer.isValid())
        throw AppError(QStringLiteral("Принтер \"") + name + QStringLiteral("\" недоступен"), ErrorKind::Other);
}

void SystemPrinters::editProperties(QWidget *parent)
{
    QPageSetupDialog dialog(&m_printer, parent);
    dialog.exec();
}

} // namespace reports
