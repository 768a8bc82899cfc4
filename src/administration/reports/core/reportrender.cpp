#include "administration/reports/core/reportrender.h"

#include <QFont>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace reports {

namespace {

constexpr double kUnitsPerMm = 100; // pages are drawn in hundredths of a millimetre
constexpr double kMmPerPoint = 25.4 / 72;
constexpr double kLargestPoints = 2000; // larger sizes in a damaged report are cut down to it

QFont ReportFont(const TextStyle &style)
{
    QFont font;
    const QString family = MapFontFamily(style.family);
    font.setFamilies({family, QStringLiteral("DejaVu Sans")});
    const double size =
        std::isfinite(style.pointSize) && style.pointSize > 0 ? std::min(style.pointSize, kLargestPoints) : 10;
    font.setPixelSize(std::max(1, int(std::lround(size * kMmPerPoint * kUnitsPerMm))));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    // Device-independent glyph advances: the page is laid out alike on screen, paper and PDF.
    font.setHintingPreference(QFont::PreferNoHinting);
    // No pair kerning: the font would draw "11" narrower than other digit pairs, and the
    // digits of right-aligned sums and durations would no longer stand in columns.
    font.setKerning(false);
    return font;
}

// Millimetres to the units the page is drawn in.
QRectF Units(const QRectF &mm)
{
    return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm, mm.height() * kUnitsPerMm);
}

QPen ItemPen(const PageItem &item)
{
    QPen pen(item.penColor);
    pen.setWidthF(item.penWidth * kUnitsPerMm);
    const int style = item.penStyle;
    pen.setStyle(style >= int(Qt::SolidLine) && style <= int(Qt::DashDotDotLine) ? Qt::PenStyle(style) : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

bool HasPen(const PageItem &item)
{
    return std::isfinite(item.penWidth) && item.penWidth > 0 && item.penStyle != 0;
}

void SetPen(QPainter &painter, const QPen &pen)
{
    if (painter.pen() != pen)
        painter.setPen(pen);
}

// The fonts of a report's styles, made once per page rather than once per text.
class Fonts {
public:
    // One slot per style and one for the default, made before the first font: the
    // caller keeps a reference to the current font, so the slots never move.
    explicit Fonts(const PreparedReport &report) : m_report(report), m_fonts(report.styles.size() + 1) {}
    const TextStyle &style(int index) const
    {
        static const TextStyle defaultStyle;
        return index >= 0 && std::size_t(index) < m_report.styles.size() ? m_report.styles[index] : defaultStyle;
    }
    const QFont &font(int index)
    {
        const std::size_t slot = index >= 0 && std::size_t(index) < m_report.styles.size() ? index + 1 : 0;
        if (!m_fonts[slot])
            m_fonts[slot] = ReportFont(style(index));
        return *m_fonts[slot];
    }

private:
    const PreparedReport &m_report;
    std::vector<std::optional<QFont>> m_fonts;
};

} // namespace

QString MapFontFamily(const QString &templateFamily)
{
    static const QString sans = QStringLiteral("Liberation Sans");
    for (const char *name : {"Arial", "MS Sans Serif", "Verdana"})
        if (templateFamily.contains(QLatin1String(name), Qt::CaseInsensitive))
            return sans;
    if (templateFamily.contains(QLatin1String("Courier"), Qt::CaseInsensitive))
        return QStringLiteral("Liberation Mono");
    if (templateFamily.contains(QLatin1String("Times"), Qt::CaseInsensitive))
        return QStringLiteral("Liberation Serif");
    return sans;
}

const QImage &PictureCache::image(const PreparedReport &report, int index)
{
    auto it = m_images.find(index);
    if (it == m_images.end()) {
        QImage image;
        if (index >= 0 && std::size_t(index) < report.pictures.size())
            image = QImage::fromData(report.pictures[index]);
        it = m_images.insert(index, image);
    }
    return *it;
}

QString PageText(const Page &page, const PageItem &item, int pageCount)
{
    if (item.text < 0 || item.text >= page.texts.size())
        return {};
    QString text = page.texts[item.text];
    if (text.contains(kPageCountMark))
        text.replace(kPageCountMark, QString::number(pageCount));
    return text;
}

QPageLayout PageLayoutOf(const Page &page)
{
    const double w = page.sizeMm.width() > 0 ? page.sizeMm.width() : 210;
    const double h = page.sizeMm.height() > 0 ? page.sizeMm.height() : 297;
    const bool landscape = w > h;
    const QPageSize size(landscape ? QSizeF(h, w) : QSizeF(w, h), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    QPageLayout layout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode); // the report's geometry from the paper's corner
    return layout;
}

void ScaleToMillimetres(QPainter &painter, const QPaintDevice &device, double zoom)
{
    painter.scale(device.logicalDpiX() / 25.4 * zoom, device.logicalDpiY() / 25.4 * zoom);
}

void RenderPage(QPainter &painter, const PreparedReport &report, int pageIndex, const RenderOptions &options)
{
    if (pageIndex < 0 || std::size_t(pageIndex) >= report.pages.size())
        return;
    const Page &page = report.pages[pageIndex];
    const int pageCount = options.pageCount >= 0 ? options.pageCount : int(report.pages.size());
    PictureCache localPictures;
    PictureCache &pictures = options.pictures ? *options.pictures : localPictures;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The page is drawn in hundredths of a millimetre: font sizes are then whole numbers
    // of units with enough precision, and one scale serves the whole page.
    painter.scale(1 / kUnitsPerMm, 1 / kUnitsPerMm);
    Fonts fonts(report);
    const QFont *currentFont = nullptr;
    for (std::size_t i = 0; i < page.items.size(); ++i) {
        const PageItem &item = page.items[i];
        const QRectF rect = Units(item.rect);
        if (int(i) == options.highlightItem)
            painter.fillRect(rect, options.highlightColor);
        switch (item.kind) {
        case PageItem::Kind::Rect:
            if (item.fill.isValid())
                painter.fillRect(rect, item.fill);
            if (HasPen(item)) {
                SetPen(painter, ItemPen(item));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(rect);
            }
            break;
        case PageItem::Kind::Line:
            if (HasPen(item)) {
                SetPen(painter, ItemPen(item));
                painter.drawLine(rect.topLeft(), rect.bottomRight());
            }
            break;
        case PageItem::Kind::Text: {
            const QString text = PageText(page, item, pageCount);
            if (text.isEmpty())
                break;
            const TextStyle &style = fonts.style(item.style);
            // Unchanged fonts and pens are not set again: a PDF or a printer would repeat
            // them for every text. Text takes only the pen's colour.
            const QFont &font = fonts.font(item.style);
            if (&font != currentFont && !(currentFont && font == *currentFont)) {
                painter.setFont(font);
                currentFont = &font;
            }
            const QColor color = style.color.isValid() ? style.color : QColor(Qt::black);
            if (painter.pen().color() != color || painter.pen().style() == Qt::NoPen) {
                QPen pen = painter.pen();
                pen.setColor(color);
                pen.setStyle(Qt::SolidLine);
                painter.setPen(pen);
            }
            painter.drawText(rect, style.alignment | (style.wordWrap ? int(Qt::TextWordWrap) : 0), text);
            break;
        }
        case PageItem::Kind::Picture: {
            const QImage &image = pictures.image(report, item.picture);
            if (!image.isNull())
                painter.drawImage(rect, image);
            break;
        }
        }
    }
    painter.restore();
}

} // namespace reports
