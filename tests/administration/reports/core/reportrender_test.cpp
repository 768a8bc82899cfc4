/*
 * Paints small prepared reports into in-memory images and checks the pixels, so a misplaced item,
 * a wrong text or a shifted digit shows up as a colour difference. OnePage assembles a one-page
 * report with one style and one picture, Render paints it at a fixed scale, and the cases then
 * sample single points or compare whole images. The font case stands apart: it checks the family
 * mapping directly and needs the mapped fonts installed on the machine that runs it.
 */
#include "administration/reports/core/reportrender.h"

#include <QBuffer>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Ten dots per millimetre: a page of 100 x 50 mm is an image of 1000 x 500.
constexpr int kDotsPerMm = 10;

// The page size is read with at(), which throws on a page index outside the report, so a case with
// a bad index has to call RenderPage itself.
QImage Render(const PreparedReport &report, int pageIndex = 0, const RenderOptions &options = {})
{
    const QSizeF size = report.pages.at(pageIndex).sizeMm;
    QImage image(int(size.width() * kDotsPerMm), int(size.height() * kDotsPerMm), QImage::Format_RGB32);
    // QImage counts dots per metre, so 10 per millimetre becomes 10 000. The metadata then agrees
    // with the pixel size: 1000 dots at 10 000 per metre are 100 mm.
    image.setDotsPerMeterX(kDotsPerMm * 1000);
    image.setDotsPerMeterY(kDotsPerMm * 1000);
    // A new QImage holds undefined pixels. Without the white ground neither the white samples nor
    // the comparisons of whole images would be repeatable.
    image.fill(Qt::white);
    QPainter painter(&image);
    ScaleToMillimetres(painter, image);
    RenderPage(painter, report, pageIndex, options);
    return image;
}

PageItem FilledRect(QRectF rect, QColor fill)
{
    PageItem item;
    item.rect = rect;
    item.fill = fill;
    return item;
}

// The picture is stored as encoded PNG bytes, the form in which a report carries its pictures. At
// 2 x 2 pixels it has to be stretched to fill an item of 10 x 10 mm, which is 100 x 100 dots here.
QByteArray GreenPng()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Index 0 is the one valid style and the one valid picture. Text indexes are valid up to the
// number of texts passed in, so with the default empty list any text reference is broken.
PreparedReport OnePage(std::vector<PageItem> items, QStringList texts = {})
{
    PreparedReport report;
    report.styles.push_back(TextStyle{});
    report.pictures.push_back(GreenPng());
    Page page;
    page.sizeMm = QSizeF(100, 50);
    page.items = std::move(items);
    page.texts = std::move(texts);
    report.pages.push_back(std::move(page));
    return report;
}

} // namespace

// The table mixes letter case, a "Cyr" suffix and an empty name, which must get the sans family
// too.
TEST(FontMapping, TemplateFamiliesGoToInstalledFamilies)
{
    const struct {
        const char *templateFamily;
        const char *family;
    } cases[] = {
        {"Arial", "Liberation Sans"},
        {"Arial Cyr", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Verdana", "Liberation Sans"},
        {"Tahoma", "Liberation Sans"},
        {"", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
        {"courier", "Liberation Mono"},
        {"Times New Roman", "Liberation Serif"},
        {"Times New Roman Cyr", "Liberation Serif"},
    };
    for (const auto &c : cases) {
        const QString family = MapFontFamily(QString::fromUtf8(c.templateFamily));
        EXPECT_EQ(family, QString::fromUtf8(c.family)) << c.templateFamily;
        // The family is installed: the font resolves to it and not to a fallback.
        EXPECT_EQ(QFontInfo(QFont(family)).family(), family) << c.templateFamily;
    }
}

TEST(RenderPage, ItemsLandWhereThePageSays)
{
    PageItem frame;
    frame.rect = QRectF(50, 10, 30, 20);
    frame.penWidth = 1;
    frame.penColor = Qt::blue;
    PageItem line;
    line.kind = PageItem::Kind::Line;
    // A line is given by its rectangle: zero height makes it horizontal, from (10, 40) to (90,
    // 40).
    line.rect = QRectF(10, 40, 80, 0);
    line.penWidth = 1;
    line.penColor = Qt::red;
    PageItem picture;
    picture.kind = PageItem::Kind::Picture;
    picture.rect = QRectF(85, 5, 10, 10);
    picture.picture = 0;
    const PreparedReport report = OnePage({FilledRect(QRectF(10, 10, 20, 10), Qt::red), frame, line, picture});
    const QImage image = Render(report);

    // Samples are in millimetres and become pixels by the factor 10: (50, 20) is pixel (500, 200),
    // on the frame's left side. The white points lie at least 2 mm away from any ink, so the 1 mm
    // pens cannot reach them.
    const struct {
        double xMm, yMm;
        QColor expected;
    } samples[] = {
        {20, 15, Qt::red},   {5, 5, Qt::white},   {35, 15, Qt::white}, // the fill and around it
        {50, 20, Qt::blue},  {65, 10, Qt::blue},  {65, 20, Qt::white}, // the frame's sides, its inside
        {50, 40, Qt::red},   {50, 42, Qt::white},                      // the line
        {90, 10, Qt::green}, {90, 17, Qt::white},                      // the stretched picture
    };
    for (const auto &s : samples)
        EXPECT_EQ(image.pixelColor(int(s.xMm * kDotsPerMm), int(s.yMm * kDotsPerMm)), s.expected)
            << s.xMm << " mm, " << s.yMm << " mm";
}

TEST(RenderPage, PageCountMarkDrawsTheNumberOfPages)
{
    PageItem text;
    text.kind = PageItem::Kind::Text;
    text.rect = QRectF(5, 5, 90, 10);
    text.text = 0;
    text.style = 0;
    PreparedReport marked = OnePage({text}, {QStringLiteral("Страница 1 из ") + kPageCountMark});
    // Two copies of the first page make three pages, the number the mark must turn into.
    marked.pages.push_back(marked.pages.front());
    marked.pages.push_back(marked.pages.front());
    EXPECT_EQ(PageText(marked.pages[0], text, 3), QStringLiteral("Страница 1 из 3"));

    const PreparedReport plain = OnePage({text}, {QStringLiteral("Страница 1 из 3")});
    EXPECT_EQ(Render(marked), Render(plain));
    // Proves that the text is drawn at all: if it were not, the equality above would hold between
    // two blank pages.
    EXPECT_NE(Render(plain), Render(OnePage({text}, {QStringLiteral("Страница 1 из 4")})));
    RenderOptions four;
    // A page count in the options wins over the three pages the report really has.
    four.pageCount = 4;
    EXPECT_EQ(Render(marked, 0, four), Render(OnePage({text}, {QStringLiteral("Страница 1 из 4")})));
}

TEST(RenderPage, BrokenReferencesAndPagesDrawNothingInsteadOfFailing)
{
    PageItem text;
    text.kind = PageItem::Kind::Text;
    text.rect = QRectF(5, 5, 90, 10);
    // The report has no texts, one style and, at first, one picture, so 7, 9 and 3 all point past
    // the end.
    text.text = 7;
    text.style = 9;
    PageItem picture;
    picture.kind = PageItem::Kind::Picture;
    picture.rect = QRectF(5, 5, 90, 40);
    picture.picture = 3;
    PreparedReport report = OnePage({text, picture});
    report.pictures.push_back(QByteArray("not a picture"));
    report.pages[0].items.push_back(picture);
    // Index 1 exists but its bytes cannot be decoded, which is a different failure from an index
    // out of range.
    report.pages[0].items.back().picture = 1;

    // Size and format match what Render creates, because images of different size or format never
    // compare equal.
    QImage blank(1000, 500, QImage::Format_RGB32);
    blank.fill(Qt::white);
    blank.setDotsPerMeterX(kDotsPerMm * 1000);
    blank.setDotsPerMeterY(kDotsPerMm * 1000);
    EXPECT_EQ(Render(report), blank);
    // The copy shares its pixels with blank until the painter writes to it, and then gets its own,
    // so blank stays a valid reference.
    QImage image = blank;
    QPainter painter(&image);
    // The report has only page 0, so 1 is just past the end and -1 just before the start.
    RenderPage(painter, report, 1);
    RenderPage(painter, report, -1);
    painter.end();
    EXPECT_EQ(image, blank);
}

TEST(RenderPage, DigitsKeepTheirColumnsInEveryNumber)
{
    // Sums and durations are right-aligned one under another: a pair of digits such as
    // "11" must take the room of any other pair, or the columns of the digits break.
    const auto rightmostInk = [](const QString &number) {
        PageItem text;
        text.kind = PageItem::Kind::Text;
        text.rect = QRectF(5, 5, 90, 40);
        text.text = 0;
        text.style = 0;
        PreparedReport report = OnePage({text}, {number});
        // 60 points are about 21 mm, or 212 dots, which still fits the 40 mm box and turns a small
        // change of digit spacing into whole pixels.
        report.styles[0].pointSize = 60;
        const QImage image = Render(report);
        // Scans columns from the right and stops at the first one with a pixel darker than
        // mid-grey, so the pale edge of smoothed glyphs is ignored. A blank image gives -1.
        for (int x = image.width() - 1; x >= 0; --x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    return x;
        return -1;
    };
    // The compared numbers all end in 8, so the last glyph has the same right edge and only the
    // room taken by the digits before it can move the ink.
    const int reference = rightmostInk(QStringLiteral("108"));
    // With nothing drawn every number would give -1 and the comparisons below would pass for no
    // reason.
    ASSERT_GT(reference, 0);
    for (const char *number : {"118", "178", "148", "718"})
        EXPECT_EQ(rightmostInk(QString::fromLatin1(number)), reference) << number;
}
