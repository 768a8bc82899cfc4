#include "administration/reports/window/reportprinter.h"

#include "administration/reports/window/printdialog.h"
#include "administration/reports/window/printerchoice.h"

#include <QPrinter>

namespace reports {

int PrintOnPrinter(QPrinter &printer, const PreparedReport &report, const PrintOptions &options,
                   const PageRenderer &render)
{
    if (!options.printerName.isEmpty())
        printer.setPrinterName(options.printerName);
    printer.setFullPage(true);
    if (!report.title.isEmpty())
        printer.setDocName(report.title);
    int byHand = qMax(1, options.copies);
    if (printer.supportsMultipleCopies()) {
        printer.setCopyCount(byHand);
        byHand = 1;
    } else {
        printer.setCopyCount(1);
    }
    return PrintPages(printer, report, PageIndexes(report, options), byHand,
                      render ? render : ReportPageRenderer(report));
}

int PrintWithDialog(QPrinter &printer, const PreparedReport &report, int currentPage, const PageRenderer &render,
                    QWidget *parent)
{
    SystemPrinters printers(printer);
    TfrPrintForm dialog(printers, int(report.pages.size()), currentPage, parent);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return PrintOnPrinter(printer, report, dialog.options(), render);
}

} // namespace reports
