#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// A table as the export writers take it: column captions, a row count and the value of
// each cell (numbers, dates and times as such, the rest as text). The grids, the
// reports and the command line fill it; the writers need no screen.
struct ExportTable {
    QStringList headers;
    int rowCount = 0;
    std::function<QVariant(int row, int column)> value;
};

// Excel workbook (Office Open XML) written to path: a bold header row, numbers as
// numbers, dates and times as dates with a date format, the rest as text. Name the
// file with XlsxFileName: Excel warns about a workbook under an .xls name.
// Raises AppError when the file cannot be written (or has too many rows).
void ExportXlsx(const ExportTable &table, const QString &path);

// The suffix of the Excel exports' files.
inline const QString kExcelSuffix = QStringLiteral("xlsx");
// The file an Excel export writes for the name chosen in its dialog: the name when it
// ends in .xlsx, a typed .xls completed to .xlsx, any other name with .xlsx added.
QString XlsxFileName(const QString &chosen);
// Word document as RTF: a table with a bold header row; Cyrillic as Unicode escapes.
void ExportRtf(const ExportTable &table, const QString &path);
// A web page (UTF-8) with one table.
void ExportHtml(const ExportTable &table, const QString &path, const QString &title = QString());
