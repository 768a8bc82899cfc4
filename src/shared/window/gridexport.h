#pragma once

#include "shared/core/exporttable.h"

#include <QString>

class DataGrid;
class QWidget;

// The rows of a grid as the export writers take them: the visible columns in display
// order with their captions, every row of the query (not only the selection).
ExportTable GridExportTable(const DataGrid &grid);

// The save dialogs of the Excel exports offer this one filter, with kExcelSuffix.
inline const QString kExcelFilter = QStringLiteral("Файлы Excel (*.xlsx)");

// The call list's "Экспорт" menu: asks for a file ("АТС ddmmyyyy", prompting before
// overwriting) and writes all rows of the grid; true when written, false when the user
// cancelled. Raises AppError when writing fails.
enum class CallListExport { Excel, Html, Word };
bool ExportCallList(QWidget *parent, const DataGrid &grid, CallListExport kind);
