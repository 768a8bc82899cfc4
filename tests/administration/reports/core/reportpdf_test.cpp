/*
 * Writes a report to PDF and reads it back with the poppler command line tools, since the file's
 * bytes say little by themselves. The sample mixes two page orientations and three font families,
 * and its text holds the page count mark. The tools' output is then searched for the words, page
 * sizes, document details and fonts. Without the tools that test is skipped, while the check of an
 * unwritable path runs anywhere.
 */
#include "administration/reports/core/reportpdf.h"
#include "shared/core/apperror.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Runs a poppler tool; an empty result when it is not installed.
QString Poppler(const QString &tool, const QStringList &args)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return {};
    QProcess p;
    p.start(program, args);
    // Waits up to a minute; a tool that gives no output leads to an empty text, which the checks
    // of the caller then report.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body,
// before anything is written.
#define REQUIRE_POPPLER()                                                                                              \
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())                                         \
    GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed"

// A page's size in points, rounded, as pdfinfo gives it.
QSize PdfPageSize(const QString &info, int page)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page +%1 size: +([\\d.]+) x ([\\d.]+)").arg(page)).match(info);
    // Without a match the size is an invalid QSize, which equals no real page and so fails the
    // comparison.
    return m.hasMatch() ? QSize(qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble())) : QSize();
}

// text counts within the page the item is put on, style within the whole report.
PageItem TextItem(int text, int style, QRectF rect)
{
    PageItem item;
    item.kind = PageItem::Kind::Text;
    item.text = text;
    item.style = style;
    item.rect = rect;
    return item;
}

// A landscape A4 page with a framed table and a total, then a portrait A4 page.
PreparedReport TwoPages()
{
    PreparedReport report;
    report.title = QStringLiteral("Звонки по отделам");
    TextStyle sans;
    TextStyle mono;
    mono.family = QStringLiteral("Courier New");
    mono.bold = true;
    TextStyle serif;
    serif.family = QStringLiteral("Times New Roman");
    serif.pointSize = 14;
    // The order matters: the items below refer to these as 0, 1 and 2.
    report.styles = {sans, mono, serif};

    Page first;
    first.sizeMm = QSizeF(297, 210);
    first.texts = {QStringLiteral("Бухгалтерия"), QStringLiteral("Итого: 1234,56"),
                   QStringLiteral("Страница 1 из ") + kPageCountMark};
    PageItem frame;
    frame.rect = QRectF(10, 10, 200, 8);
    frame.fill = QColor(220, 220, 220);
    frame.penWidth = 0.3;
    frame.penStyle = Qt::DashLine;
    // The filled frame goes first so that the texts are drawn over it.
    first.items = {frame, TextItem(0, 0, QRectF(12, 10, 100, 8)), TextItem(1, 1, QRectF(120, 10, 80, 8)),
                   TextItem(2, 2, QRectF(10, 190, 100, 10))};

    Page second;
    second.sizeMm = QSizeF(210, 297);
    second.texts = {QStringLiteral("Сотрудник Иванов")};
    // Text 0 is the second page's own, as each page has its own table, while style 2 is the serif
    // one shared by the report.
    second.items = {TextItem(0, 2, QRectF(10, 10, 150, 10))};
    report.pages = {first, second};
    return report;
}

} // namespace

TEST(WritePdf, TextComesBackWithEveryPageInItsOwnSize)
{
    REQUIRE_POPPLER();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("отчет.pdf"));
    WritePdf(TwoPages(), path);

    // The final "-" sends the text to standard output. simplified() turns line breaks and runs of
    // blanks into single spaces, so the placing of the texts does not disturb the search.
    const QString text = Poppler(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")})
                             .simplified();
    // "Страница 1 из 2" is there only if the mark was replaced by the real number of pages.
    for (const char *word : {"Бухгалтерия", "Итого: 1234,56", "Страница 1 из 2", "Сотрудник Иванов"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << " not in: " << text.toStdString();

    const QString info = Poppler(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("2"), path});
    // A point is 1/72 inch: 297 / 25.4 * 72 = 841.9 and 210 / 25.4 * 72 = 595.3, rounded to 842
    // and 595.
    EXPECT_EQ(PdfPageSize(info, 1), QSize(842, 595)) << info.toStdString();
    EXPECT_EQ(PdfPageSize(info, 2), QSize(595, 842));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages: +2\\n"))));
    // Escaped, since a dot or bracket in the title would otherwise act as part of the pattern.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title: +") + QRegularExpression::escape(PdfTitle()))));
    EXPECT_TRUE(
        info.contains(QRegularExpression(QStringLiteral("Creator: +") + QRegularExpression::escape(PdfCreator()))));
    EXPECT_TRUE(PdfCreator().startsWith(PdfTitle() + QLatin1Char(' ')));

    // The three mapped families, each embedded (the text looks the same anywhere) with its
    // Unicode map (the text can be searched and copied).
    const QStringList fonts = Poppler(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n')).mid(2);
    QStringList names;
    for (const QString &line : fonts) {
        if (line.trimmed().isEmpty())
            continue;
        // The font's name is the first column. It may carry a subset prefix, so the families are
        // searched for within the names.
        names << line.section(QLatin1Char(' '), 0, 0);
        // The columns read embedded, subset, Unicode map, then the object number. Whether a font
        // is a subset does not matter, so either word is accepted in the middle.
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral(" yes +(yes|no) +yes +\\d"))))
            << "not embedded or no Unicode map: " << line.toStdString();
    }
    for (const char *family : {"LiberationSans", "LiberationMono-Bold", "LiberationSerif"})
        EXPECT_TRUE(names.join(QLatin1Char(' ')).contains(QLatin1String(family)))
            << family << " not in " << names.join(QLatin1Char(' ')).toStdString();
}

TEST(WritePdf, UnwritableFileRaisesAnErrorNamingIt)
{
    QTemporaryDir dir;
    // The folder is never created, so the file cannot be opened for writing.
    const QString path = dir.filePath(QStringLiteral("нет/отчет.pdf"));
    try {
        WritePdf(TwoPages(), path);
        FAIL() << "no error";
    } catch (const AppError &e) {
        // The path has Cyrillic letters, which must come through unchanged in the message.
        EXPECT_TRUE(e.text().contains(path)) << e.what();
        EXPECT_EQ(e.kind(), ErrorKind::FileIo);
    }
}
