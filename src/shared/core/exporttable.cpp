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

void ExportXlsx(const ExportTable &table, const QString &path)
{
    if (table.rowCount + 1 > 1048576)
        throw AppError(QStringLiteral("Слишком много строк для листа Excel: ") + QString::number(table.rowCount),
                       ErrorKind::Other);
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    QFile::remove(path);
    lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        throw AppError(QStringLiteral("Не удалось создать файл \"") + path + QStringLiteral("\""), ErrorKind::FileIo);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Лист1");
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format *dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "dd.mm.yyyy hh:mm:ss");
    lxw_format *time = workbook_add_format(wb);
    format_set_num_format(time, "hh:mm:ss");

    for (int c = 0; c < table.headers.size(); ++c) {
        worksheet_write_string(ws, 0, lxw_col_t(c), table.headers[c].toUtf8().constData(), bold);
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), qBound(8, int(table.headers[c].size()) + 2, 40), nullptr);
    }
    for (int r = 0; r < table.rowCount; ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < table.headers.size(); ++c) {
            const QVariant v = table.value(r, c);
            const lxw_col_t col = lxw_col_t(c);
            if (v.isNull())
                continue;
            if (isNumber(v)) {
                worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
            } else if (v.typeId() == QMetaType::QDate && v.toDate().isValid()) {
                lxw_datetime d = toLxw(v.toDate(), QTime());
                worksheet_write_datetime(ws, row, col, &d, date);
            } else if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid()) {
                lxw_datetime d = toLxw(v.toDateTime().date(), v.toDateTime().time());
                worksheet_write_datetime(ws, row, col, &d, dateTime);
            } else if (v.typeId() == QMetaType::QTime && v.toTime().isValid()) {
                worksheet_write_number(ws, row, col, v.toTime().msecsSinceStartOfDay() / 86400000.0, time);
            } else {
                const QString s = SqlGridModel::displayText(v);
                if (!s.isEmpty())
                    worksheet_write_string(ws, row, col, s.toUtf8().constData(), nullptr);
            }
        }
    }
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        throw AppError(QStringLiteral("Ошибка записи файла \"") + path + QStringLiteral("\": ") +
                           QString::fromUtf8(lxw_strerror(err)),
                       ErrorKind::FileIo);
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
