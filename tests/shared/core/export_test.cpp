// The export writers over a plain table, without a screen: what Excel, Word and a
// browser read back from the files.
#include "shared/core/apperror.h"
#include "shared/core/exporttable.h"
#include "support/zipentry.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The text of an RTF file with its \uN? escapes decoded.
QString rtfPlainText(const QByteArray &rtf)
{
    QString s = QString::fromLatin1(rtf);
    static const QRegularExpression u(QStringLiteral("\\\\u(-?\\d+)\\?"));
    QString out;
    qsizetype last = 0;
    for (auto it = u.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += s.mid(last, m.capturedStart() - last);
        out += QChar(ushort(m.captured(1).toInt()));
        last = m.capturedEnd();
    }
    return out + s.mid(last);
}

// 1000 rows: a number, a name, an amount and a date, as the call lists give them.
ExportTable sampleTable()
{
    ExportTable t;
    t.headers = {QStringLiteral("id"), QStringLiteral("Имя"), QStringLiteral("amount"), QStringLiteral("d")};
    t.rowCount = 1000;
    t.value = [](int row, int column) -> QVariant {
        const int id = row + 1;
        switch (column) {
        case 0:
            return id;
        case 1:
            return QStringLiteral("Имя %1").arg(id);
        case 2:
            return id * 1.5;
        default:
            return QDate(2024, 1, 1).addDays(id);
        }
    };
    return t;
}

} // namespace

TEST(Export, FilesReadBack)
{
    QTemporaryDir dir;
    const ExportTable table = sampleTable();

    const QString xlsx = dir.filePath(QStringLiteral("Экспорт.xlsx"));
    ExportXlsx(table, xlsx);
    const QString sheet = QString::fromUtf8(ZipEntry(xlsx, "xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<t>Имя</t>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<t>Имя 1000</t>")));
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"C2\"[^>]*><v>1.5</v></c>")))); // a number
    EXPECT_TRUE(
        sheet.contains(QRegularExpression(QStringLiteral("<c r=\"D2\" s=\"\\d+\"><v>45293</v></c>")))); // 02.01.2024

    const QString rtf = dir.filePath(QStringLiteral("e.doc"));
    ExportRtf(table, rtf);
    QFile rf(rtf);
    ASSERT_TRUE(rf.open(QIODevice::ReadOnly));
    const QString rtfText = rtfPlainText(rf.readAll());
    EXPECT_TRUE(rtfText.startsWith(QStringLiteral("{\\rtf1")));
    EXPECT_TRUE(rtfText.contains(QStringLiteral("\\b Имя\\b0\\cell")));
    EXPECT_TRUE(rtfText.contains(QStringLiteral(" Имя 999\\cell")));

    const QString html = dir.filePath(QStringLiteral("e.html"));
    ExportHtml(table, html, QStringLiteral("АТС"));
    QFile hf(html);
    ASSERT_TRUE(hf.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(hf.readAll());
    EXPECT_TRUE(page.contains(QStringLiteral("<th>Имя</th>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<td>Имя 5</td>")));

    EXPECT_THROW(ExportHtml(table, dir.filePath(QStringLiteral("no/such/folder/x.html"))), AppError);
}

TEST(Export, AStreamedSheetStopsAtExcelsLastRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xlsx"));
    XlsxStream sheet(path, {QStringLiteral("a")});
    const auto empty = [](int) { return QVariant(); };
    for (qint64 r = 1; r < kXlsxMaxRows; ++r)
        sheet.addRow(empty);
    EXPECT_EQ(sheet.rows(), kXlsxMaxRows - 1);
    try {
        sheet.addRow(empty);
        FAIL() << "no error for a row past the sheet's end";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Слишком много строк для листа Excel"))) << e.what();
    }
    EXPECT_EQ(sheet.rows(), kXlsxMaxRows - 1);
    // A workbook given up on leaves no file.
    EXPECT_FALSE(QFile::exists(path));
}

TEST(Export, OpensInLibreOffice)
{
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const ExportTable table = sampleTable();
    ExportXlsx(table, dir.filePath(QStringLiteral("grid.xlsx")));
    ExportRtf(table, dir.filePath(QStringLiteral("grid.rtf")));
    const struct {
        const char *file, *to, *result;
    } cases[] = {{"grid.xlsx", "csv", "grid.csv"}, {"grid.rtf", "txt:Text (encoded):UTF8", "grid.txt"}};
    for (const auto &c : cases) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(office, {QStringLiteral("--headless"),
                         QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                         QStringLiteral("--convert-to"), QString::fromUtf8(c.to), QStringLiteral("--outdir"),
                         dir.path(), dir.filePath(QString::fromUtf8(c.file))});
        ASSERT_TRUE(p.waitForFinished(180000));
        QFile out(dir.filePath(QString::fromUtf8(c.result)));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << c.file;
        EXPECT_TRUE(QString::fromUtf8(out.readAll()).contains(QStringLiteral("Имя 1000"))) << c.file;
    }
}
