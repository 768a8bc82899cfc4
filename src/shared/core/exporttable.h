#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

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

// The rows a worksheet holds at most, its header row included.
inline constexpr qint64 kXlsxMaxRows = 1048576;

// An Excel workbook written row by row, as ExportXlsx writes it, for rows that come one
// after another (a report's query): libxlsxwriter's constant-memory mode sends each row
// to its temporary file when the next one begins, so a sheet of any length takes the
// memory of one row. Nothing is at `path` until close() has written the whole workbook;
// an unclosed one is dropped. Raises AppError (FileIo) when the file cannot be made or
// written, and AppError when the rows do not fit on the sheet.
class XlsxStream {
public:
    XlsxStream(const QString &path, const QStringList &headers);
    ~XlsxStream();
    XlsxStream(const XlsxStream &) = delete;
    XlsxStream &operator=(const XlsxStream &) = delete;

    // The next row: the value of each column (numbers, dates and times as such, the rest as text).
    void addRow(const std::function<QVariant(int column)> &value);
    qint64 rows() const { return m_rows; }
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    qint64 m_rows = 0;
};

// The suffix of the Excel exports' files.
inline const QString kExcelSuffix = QStringLiteral("xlsx");
// The file an Excel export writes for the name chosen in its dialog: the name when it
// ends in .xlsx, a typed .xls completed to .xlsx, any other name with .xlsx added.
QString XlsxFileName(const QString &chosen);
// Word document as RTF: a table with a bold header row; Cyrillic as Unicode escapes.
void ExportRtf(const ExportTable &table, const QString &path);
// A web page (UTF-8) with one table.
void ExportHtml(const ExportTable &table, const QString &path, const QString &title = QString());
