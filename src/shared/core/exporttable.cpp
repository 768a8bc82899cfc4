#include "shared/core/exporttable.h"

#include "shared/core/apperror.h"
#include "shared/core/sqlgridmodel.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTime>

#include <xlsxwriter.h>

namespace {

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

lxw_datetime toLxw(const QDate &d, const QTime &t)
{
    lxw_datetime x{};
    x.year = d.isValid() ? d.year() : 0;
    x.month = d.isValid() ? d.month() : 0;
    x.day = d.isValid() ? d.day() : 0;
    x.hour = t.isValid() ? t.hour() : 0;
    x.min = t.isValid() ? t.minute() : 0;
    x.sec = t.isValid() ? t.second() : 0;
    return x;
}

QString rtfText(const QString &s)
{
    QString out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\line ");
        else if (c == QLatin1Char('\r'))
            continue;
        else if (u < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(qint16(u));
    }
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw AppError(QStringLiteral("Не удалось записать файл \"") + path + QStringLiteral("\": ") + f.errorString(),
                       ErrorKind::FileIo);
}

} // namespace

struct XlsxStream::Impl {
    QString path;
    int columns = 0;
    lxw_workbook *wb = nullptr;
    lxw_worksheet *ws = nullptr;
    lxw_format *date = nullptr;
    lxw_format *dateTime = nullptr;
    lxw_format *time = nullptr;

    ~Impl()
    {
        if (wb)
            lxw_workbook_free(wb);
    }
};

XlsxStream::XlsxStream(const QString &path, const QStringList &headers) : d(std::make_unique<Impl>())
{
    d->path = path;
    d->columns = int(headers.size());
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    QFile::remove(path);
    d->wb = workbook_new_opt(file.constData(), &options);
    if (!d->wb)
        throw AppError(QStringLiteral("Не удалось создать файл \"") + path + QStringLiteral("\""), ErrorKind::FileIo);
    d->ws = workbook_add_worksheet(d->wb, "Лист1");
    lxw_format *bold = workbook_add_format(d->wb);
    format_set_bold(bold);
    d->date = workbook_add_format(d->wb);
    format_set_num_format(d->date, "dd.mm.yyyy");
    d->dateTime = workbook_add_format(d->wb);
    format_set_num_format(d->dateTime, "dd.mm.yyyy hh:mm:ss");
    d->time = workbook_add_format(d->wb);
    format_set_num_format(d->time, "hh:mm:ss");
    for (int c = 0; c < headers.size(); ++c) {
        worksheet_write_string(d->ws, 0, lxw_col_t(c), headers[c].toUtf8().constData(), bold);
        worksheet_set_column(d->ws, lxw_col_t(c), lxw_col_t(c), qBound(8, int(headers[c].size()) + 2, 40), nullptr);
    }
}

XlsxStream::~XlsxStream() = default;

void XlsxStream::addRow(const std::function<QVariant(int column)> &value)
{
    if (m_rows + 1 >= kXlsxMaxRows)
        throw AppError(QStringLiteral("Слишком много строк для листа Excel: больше ") +
                           QString::number(kXlsxMaxRows - 1),
                       ErrorKind::Other);
    ++m_rows;
    const lxw_row_t row = lxw_row_t(m_rows);
    lxw_worksheet *ws = d->ws;
    for (int c = 0; c < d->columns; ++c) {
        const QVariant v = value(c);
        const lxw_col_t col = lxw_col_t(c);
        if (v.isNull())
            continue;
        if (isNumber(v)) {
            worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
        } else if (v.typeId() == QMetaType::QDate && v.toDate().isValid()) {
            lxw_datetime x = toLxw(v.toDate(), QTime());
            worksheet_write_datetime(ws, row, col, &x, d->date);
        } else if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid()) {
            lxw_datetime x = toLxw(v.toDateTime().date(), v.toDateTime().time());
            worksheet_write_datetime(ws, row, col, &x, d->dateTime);
        } else if (v.typeId() == QMetaType::QTime && v.toTime().isValid()) {
            worksheet_write_number(ws, row, col, v.toTime().msecsSinceStartOfDay() / 86400000.0, d->time);
        } else {
            const QString s = SqlGridModel::displayText(v);
            if (!s.isEmpty())
                worksheet_write_string(ws, row, col, s.toUtf8().constData(), nullptr);
        }
    }
}

void XlsxStream::close()
{
    lxw_workbook *wb = d->wb;
    d->wb = nullptr; // workbook_close frees it, whatever it returns
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        throw AppError(QStringLiteral("Ошибка записи файла \"") + d->path + QStringLiteral("\": ") +
                           QString::fromUtf8(lxw_strerror(err)),
                       ErrorKind::FileIo);
}

void ExportXlsx(const ExportTable &table, const QString &path)
{
    if (table.rowCount + 1 > kXlsxMaxRows)
        throw AppError(QStringLiteral("Слишком много строк для листа Excel: ") + QString::number(table.rowCount),
                       ErrorKind::Other);
    XlsxStream sheet(path, table.headers);
    for (int r = 0; r < table.rowCount; ++r)
        sheet.addRow([&table, r](int column) { return table.value(r, column); });
    sheet.close();
}

QString XlsxFileName(const QString &chosen)
{
    if (chosen.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return chosen;
    if (chosen.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return chosen + QLatin1Char('x');
    return chosen + QLatin1Char('.') + kExcelSuffix;
}

void ExportRtf(const ExportTable &table, const QString &path)
{
    QString out =
        QStringLiteral("{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\r\n"
                       "\\paperw16838\\paperh11906\\landscape\\margl720\\margr720\\margt720\\margb720\\f0\\fs18\r\n");
    const int n = int(table.headers.size());
    const int cellWidth = n > 0 ? qMax(600, 15398 / n) : 1000;
    QString rowDef = QStringLiteral("\\trowd\\trgaph60\\trleft0");
    for (int c = 0; c < n; ++c)
        rowDef += QStringLiteral("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr"
                                 "\\brdrs\\brdrw10\\cellx%1")
                      .arg((c + 1) * cellWidth);
    auto row = [&](const QStringList &cells, bool bold) {
        out += rowDef + QStringLiteral("\r\n");
        for (const QString &cell : cells)
            out += QStringLiteral("\\pard\\intbl") + (bold ? QStringLiteral("\\b ") : QStringLiteral(" ")) +
                   rtfText(cell) + (bold ? QStringLiteral("\\b0") : QString()) + QStringLiteral("\\cell\r\n");
        out += QStringLiteral("\\row\r\n");
    };
    row(table.headers, true);
    for (int r = 0; r < table.rowCount; ++r) {
        QStringList cells;
        for (int c = 0; c < n; ++c)
            cells << SqlGridModel::displayText(table.value(r, c));
        row(cells, false);
    }
    out += QStringLiteral("\\pard\\par\r\n}\r\n");
    writeFile(path, out.toLatin1());
}

void ExportHtml(const ExportTable &table, const QString &path, const QString &title)
{
    QString out =
        QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") + title.toHtmlEscaped() +
        QStringLiteral(
            "</title>\n<style>table{border-collapse:collapse;font-family:Tahoma,sans-serif;font-size:9pt}"
            "td,th{border:1px solid #999;padding:2px 4px}th{background:#eee}</style>\n</head>\n<body>\n<table>\n<tr>");
    for (const QString &h : table.headers)
        out += QStringLiteral("<th>") + h.toHtmlEscaped() + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\n");
    for (int r = 0; r < table.rowCount; ++r) {
        out += QStringLiteral("<tr>");
        for (int c = 0; c < table.headers.size(); ++c) {
            const QVariant v = table.value(r, c);
            out += (isNumber(v) ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) +
                   SqlGridModel::displayText(v).toHtmlEscaped() + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    writeFile(path, out.toUtf8());
}
