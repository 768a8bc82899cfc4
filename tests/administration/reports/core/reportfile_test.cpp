#include "administration/reports/core/reportfile.h"
#include "shared/core/apperror.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace reports;

namespace {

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

QByteArray Header(quint32 version, quint64 size)
{
    QByteArray h("\x89"
                 "FRP\r\n\x1a\n",
                 8);
    char raw[12];
    qToLittleEndian(version, raw);
    qToLittleEndian(size, raw + 4);
    return h + QByteArray(raw, 12);
}

QByteArray WithCount(quint32 count)
{
    // A title, then a count of styles that the data cannot hold.
    QByteArray data(4, '\0');
    char raw[4];
    qToLittleEndian(count, raw);
    data.append(raw, 4);
    return Header(1, data.size()) + qCompress(data);
}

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
    for (qsizetype i = 30; i < flipped.size(); i += 7)
        flipped[i] = char(flipped[i] ^ 0x5a);

    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"empty", QByteArray()},
        {"foreign", QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n")},
        {"header only", valid.left(20)},
        {"truncated", valid.left(valid.size() / 2)},
        {"damaged", flipped},
        {"newer version", Header(2, 0) + valid.mid(20)},
        {"stated size beyond any compression", Header(1, quint64(1) << 40) + valid.mid(20)},
        {"count beyond the data", WithCount(0xFFFFFFFFu)},
        {"trailing bytes", Header(1, 17) + qCompress(QByteArray(17, '\0'))},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".frp"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        try {
            LoadPreparedReport(path);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().contains(path)) << c.name << ": " << e.what();
            EXPECT_EQ(e.kind(), ErrorKind::FileIo) << c.name;
        }
    }
    EXPECT_THROW(LoadPreparedReport(dir.filePath(QStringLiteral("missing.frp"))), AppError);
    EXPECT_THROW(SavePreparedReport(Sample(), dir.filePath(QStringLiteral("no/dir.frp"))), AppError);
}
