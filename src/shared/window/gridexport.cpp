#include "shared/window/gridexport.h"

#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"

#include <QApplication>
#include <QDate>
#include <QFileDialog>
#include <QHeaderView>

ExportTable GridExportTable(const DataGrid &grid)
{
    ExportTable t;
    const QAbstractItemModel *view = grid.model();
    const QHeaderView *h = grid.horizontalHeader();
    QList<int> logical;
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        if (h->isSectionHidden(l))
            continue;
        logical << l;
        t.headers << view->headerData(l, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    t.rowCount = view->rowCount();
    const QAbstractItemModel *data = grid.dataModel();
    t.value = [data, logical](int row, int column) -> QVariant {
        if (auto *sql = qobject_cast<const SqlGridModel *>(data))
            return sql->value(row, logical.value(column, -1));
        return data->data(data->index(row, logical.value(column, -1)), Qt::EditRole);
    };
    return t;
}

bool ExportCallList(QWidget *parent, const DataGrid &grid, CallListExport kind)
{
    QString filter, suffix;
    switch (kind) {
    case CallListExport::Excel:
        filter = kExcelFilter;
        suffix = kExcelSuffix;
        break;
    case CallListExport::Html:
        filter = QStringLiteral("Файлы Web страниц (*.html)");
        suffix = QStringLiteral("html");
        break;
    case CallListExport::Word:
        filter = QStringLiteral("Документ Word (*.doc);;Документ RTF (*.rtf)");
        suffix = QStringLiteral("doc");
        break;
    }
    QFileDialog sd(parent, QString(),
                   QStringLiteral("АТС ") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")), filter);
    sd.setAcceptMode(QFileDialog::AcceptSave);
    sd.setDefaultSuffix(suffix);
    if (sd.exec() != QDialog::Accepted || sd.selectedFiles().isEmpty())
        return false;
    QString path = sd.selectedFiles().constFirst();
    if (kind == CallListExport::Excel)
        path = XlsxFileName(path);
    const ExportTable table = GridExportTable(grid);
    switch (kind) {
    case CallListExport::Excel:
        ExportXlsx(table, path);
        break;
    case CallListExport::Html:
        ExportHtml(table, path, QStringLiteral("АТС"));
        break;
    case CallListExport::Word:
        ExportRtf(table, path);
        break;
    }
    QApplication::beep();
    return true;
}
