/*
 * Saves reports to disk and loads them again, then feeds the loader files that are cut short,
 * altered or built by hand. The round trip relies on a sample with varied styles, items and empty
 * values, compared as a whole with what comes back. The hand-made files are put together from a
 * header, length-prefixed compressed blocks and an end mark, so that a wrong length, count or
 * index sits inside data that still unpacks. Each of these must end in a file error whose text
 * holds the path.
 */
#include "administration/reports/core/reportfile.h"
#include "shared/core/apperror.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// One item of each kind the tests know, with values unlike the defaults, so that a field lost on
// the way shows up in the comparison. The empty picture, the empty text and the second, untouched
// page cover entries of zero length.
PreparedReport Sample()
{
    PreparedReport report;
    report.title = QStringLiteral("Сводка по сотрудникам");
    TextStyle bold;
    bold.family = QStringLiteral("Times New Roman");
    bold.pointSize = 11.5;
    bold.bold = bold.underline = bold.wordWrap = true;
    bold.color = QColor(10, 20, 30, 200);
    bold.alignment = Qt::AlignRight | Qt::AlignBottom;
    report.styles = {TextStyle{}, bold};
    report.pictures = {QByteArray("\x89PNG\r\n\x1a\n...", 11), QByteArray()};

    Page landscape;
    landscape.sizeMm = QSizeF(297, 210);
    landscape.texts = {QStringLiteral("Итого"), QStringLiteral("Стр. ") + kPageCountMark, QString()};
    PageItem rect;
    rect.rect = QRectF(1.25, 2.5, 100, 7.75);
    rect.fill = QColor(200, 200, 255);
    rect.penWidth = 0.5;
    rect.penStyle = Qt::DashDotLine;
    PageItem line;
    line.kind = PageItem::Kind::Line;
    line.rect = QRectF(0, 10, 297, 0);
    line.penColor = Qt::red;
    line.penWidth = 0.2;
    PageItem text;
    text.kind = PageItem::Kind::Text;
    text.rect = QRectF(5, 5, 50, 6);
    // Indexes into landscape.texts and report.styles; both must stay inside their tables.
    text.text = 1;
    text.style = 1;
    PageItem picture;
    picture.kind = PageItem::Kind::Picture;
    picture.rect = QRectF(200, 5, 40, 20);
    picture.picture = 0;
    landscape.items = {rect, line, text, picture};
    report.pages = {landscape, Page{}};
    return report;
}

// Four bytes, lowest first, whatever the byte order of the machine.
QByteArray Number(quint32 n)
{
    char raw[4];
    qToLittleEndian(n, raw);
    return QByteArray(raw, 4);
}

// Eight bytes of signature and four of version, which is why the cases below cut valid files at
// 12.
QByteArray Header(quint32 version)
{
    return QByteArray("\x89"
                      "FRP\r\n\x1a\n",
                      8) +
           Number(version);
}

// One block of the report's data as the file keeps it, and the end mark.
QByteArray Block(const QByteArray &raw)
{
    // qCompress puts its own four-byte length in front of the data, and packed.size() counts it
    // too.
    const QByteArray packed = qCompress(raw);
    return Number(raw.size()) + Number(packed.size()) + packed;
}

// As wide as the two lengths that open a block, so it stands where the next block would begin.
const QByteArray kEnd(8, '\0');

} // namespace

TEST(PreparedReportFile, RoundTripKeepsEverything)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("отчет.frp"));
    const PreparedReport report = Sample();
    SavePreparedReport(report, path);
    const PreparedReport back = LoadPreparedReport(path);
    EXPECT_EQ(back, report);
    EXPECT_FALSE(back.pages[0].items[1].fill.isValid());

    // Saving over the longer file must leave nothing of it behind, and a report without pages is
    // still a valid file.
    SavePreparedReport(PreparedReport{}, path);
    EXPECT_EQ(LoadPreparedReport(path), PreparedReport{});
}

TEST(PreparedReportFile, BadFilesRaiseAnErrorNamingTheFile)
{
    QTemporaryDir dir;
    const QString goodPath = dir.filePath(QStringLiteral("good.frp"));
    SavePreparedReport(Sample(), goodPath);
    QFile good(goodPath);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray valid = good.readAll();
    QByteArray flipped = valid;
    // The first 40 bytes stay as they were, so the header still reads and the damage has to be
    // noticed further on.
    for (qsizetype i = 40; i < flipped.size(); i += 7)
        flipped[i] = char(flipped[i] ^ 0x5a);

    // The cases made with Block unpack well and fail later, in reading the fields. Seventeen zero
    // bytes are an empty title and three zero counts, 16 bytes, with one left over. In the last
    // case one page has one item whose index 5 points into an empty table.
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"empty", QByteArray()},
        {"foreign", QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n")},
        {"header only", valid.left(12)},
        {"truncated", valid.left(valid.size() / 2)},
        {"without its end mark", valid.left(valid.size() - 8)},
        {"damaged", flipped},
        {"trailing bytes", valid + "x"},
        {"newer version", Header(2) + valid.mid(12)},
        {"block larger than any written", Header(1) + Number(0x7fffffff) + Number(100) + QByteArray(100, 'x')},
        {"block shorter than it says", Header(1) + Number(16) + Number(1000) + qCompress(QByteArray(16, '\0'))},
        // A title of 4 GB, and a table of 4 billion styles, in a file of a few bytes.
        {"length beyond the data", Header(1) + Block(Number(0xfffffff0u)) + kEnd},
        {"count beyond the data", Header(1) + Block(Number(0) + Number(0xffffffffu)) + kEnd},
        {"data after the report", Header(1) + Block(QByteArray(17, '\0')) + kEnd},
        {"index out of its table",
         Header(1) +
             Block(Number(0) + Number(0) + Number(0) + Number(1) + QByteArray(16, '\0') + Number(0) + Number(1) +
                   QByteArray(1 + 32 + 9 + 9 + 8 + 1, '\0') + Number(5) + Number(0) + Number(0)) +
             kEnd},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".frp"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        // Closing writes out the buffered bytes before the loader opens the same path.
        f.close();
        try {
            LoadPreparedReport(path);
            // Not a fatal failure, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().contains(path)) << c.name << ": " << e.what();
            EXPECT_EQ(e.kind(), ErrorKind::FileIo) << c.name;
        }
    }
    EXPECT_THROW(LoadPreparedReport(dir.filePath(QStringLiteral("missing.frp"))), AppError);
    EXPECT_THROW(SavePreparedReport(Sample(), dir.filePath(QStringLiteral("no/dir.frp"))), AppError);
}
