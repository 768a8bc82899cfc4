#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class DataGrid;

// The rows of a grid as the export writers take them: the visible columns in display
// order with their captions, every row of the query (not only the selection).
struct ExportTable {
    QStringList headers;
    int rowCount = 0;
    std::function<QVariant(int row, int column)> value;

    static ExportTable fromGrid(const DataGrid &grid);
};

// Excel workbook (Office Open XML) written to path: a bold header row, numbers as
// numbers, dates and times as dates with a date format, the rest as text. Name the
// file with XlsxFileName: Excel warns about a workbook under an .xls name.
// Raises AppError when the file cannot be written (or has too many rows).
void ExportXlsx(const ExportTable &table, const QString &path);

// The save dialogs of the Excel exports offer this one filter, with this default suffix.
inline const QString kExcelFilter = QStringLiteral("Файлы Excel (*.xlsx)");
inline const QString kExcelSuffix = QStringLiteral("xlsx");
// The file an Excel export writes for the name chosen in its dialog: the name when it
// ends in .xlsx, a typed .xls completed to .xlsx, any other name with .xlsx added.
QString XlsxFileName(const QString &chosen);
// Word document as RTF: a table with a bold header row; Cyrillic as Unicode escapes.
void ExportRtf(const ExportTable &table, const QString &path);
// A web page (UTF-8) with one table.
void ExportHtml(const ExportTable &table, const QString &path, const QString &title = QString());

class QWidget;

// The call list's "Экспорт" menu: asks for a file ("АТС ddmmyyyy", prompting before
// overwriting) and writes all rows of the grid; true when written, false when the user
// cancelled. Raises AppError when writing fails.
enum class CallListExport { Excel, Html, Word };
bool ExportCallList(QWidget *parent, const DataGrid &grid, CallListExport kind);
