/*
 * Lays a chart out as a flat list of primitives in page millimetres. DrawChart takes the title off
 * the top of the area and hands the rest to BarChart or PieChart, which append to the same list,
 * so later entries lie over earlier ones if drawn in order. Categories and values run in parallel:
 * both charts read them with one index, so there must be a value for each category. The index also
 * picks the colour, which ties a slice to its legend row.
 */
#include "administration/reports/core/reportchart.h"

#include "shared/core/numberformat.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace reports {

namespace {

const QColor kPalette[] = {QColor(0x4e, 0x79, 0xa7), QColor(0xf2, 0x8e, 0x2b), QColor(0xe1, 0x57, 0x59),
                           QColor(0x76, 0xb7, 0xb2), QColor(0x59, 0xa1, 0x4f), QColor(0xed, 0xc9, 0x48),
                           QColor(0xb0, 0x7a, 0xa1), QColor(0xff, 0x9d, 0xa7), QColor(0x9c, 0x75, 0x5f),
                           QColor(0xba, 0xb0, 0xac), QColor(0x1f, 0x77, 0xb4), QColor(0x8c, 0x56, 0x4b)};

// Colours repeat after twelve, darker each round: index 13 is the second colour with darker(130),
// index 25 the same one with darker(160).
QColor PaletteColor(size_t i)
{
    constexpr size_t n = sizeof(kPalette) / sizeof(kPalette[0]);
    QColor c = kPalette[i % n];
    if (i >= n) // a second round of darker shades
        c = c.darker(100 + int(30 * (i / n)));
    return c;
}

QString ValueText(const ChartObject &chart, double v)
{
    if (!chart.format.isEmpty())
        return FormatFloat(chart.format, v);
    // Whole numbers lose their decimals: 12 gives 12, while 12.5 gives 12.50. The bound keeps the
    // cast within qint64; larger values, infinities and NaN take the last line.
    if (v == std::trunc(v) && std::abs(v) < 1e15)
        return QString::number(static_cast<qint64>(v));
    return QString::number(v, 'f', 2);
}

ChartPrimitive Text(const QRectF &r, const QString &text, const TextStyle &style)
{
    ChartPrimitive p;
    p.item.kind = PageItem::Kind::Text;
    p.item.rect = r;
    p.text = text;
    p.style = style;
    return p;
}

ChartPrimitive Box(const QRectF &r, const QColor &fill, double penWidth)
{
    ChartPrimitive p;
    p.item.kind = PageItem::Kind::Rect;
    p.item.rect = r;
    p.item.fill = fill;
    p.item.penWidth = penWidth;
    return p;
}

ChartPrimitive Line(const QPointF &a, const QPointF &b)
{
    ChartPrimitive p;
    p.item.kind = PageItem::Kind::Line;
    // The corners carry the two ends of the line, so the rectangle need not be normalized: the
    // vertical axis, given from bottom to top, has a negative height.
    p.item.rect = QRectF(a, b);
    p.item.penWidth = 0.2;
    return p;
}

void BarChart(const TemplateObject &o, QRectF area, const std::vector<QString> &categories,
              const std::vector<double> &values, const TextStyle &style, std::vector<ChartPrimitive> &out)
{
    // A point is 0.3528 mm and 1.4 is the line spacing, so 10 pt gives about 4.9 mm. The plot
    // leaves one such line above for the tallest bar's label and two below for wrapped category
    // names.
    const double lineMm = style.pointSize * 0.3528 * 1.4;
    const QRectF plot(area.left() + 2, area.top() + lineMm, area.width() - 4, area.height() - 3 * lineMm);
    if (plot.width() <= 1 || plot.height() <= 1)
        return;
    out.push_back(Line(plot.bottomLeft(), plot.bottomRight()));
    out.push_back(Line(plot.bottomLeft(), plot.topLeft()));
    if (categories.empty())
        return;
    // Stays 0 when no value is positive; the bars then get height 0 instead of a division by zero.
    double top = 0;
    for (double v : values)
        top = std::max(top, v);
    const double slot = plot.width() / double(categories.size());
    const double barWidth = slot * 0.7;
    TextStyle labelStyle = style;
    labelStyle.alignment = 0x0004 | 0x0040; // centred, at the bottom
    TextStyle categoryStyle = style;
    categoryStyle.alignment = 0x0004 | 0x0020; // centred, at the top
    categoryStyle.wordWrap = true;
    for (size_t i = 0; i < categories.size(); ++i) {
        const double v = std::max(0.0, values[i]);
        const double h = top > 0 ? plot.height() * v / top : 0;
        // Centres the bar in its slot: 100 mm of plot and five categories give slots of 20, bars
        // of 14 and 3 free on either side.
        const double x = plot.left() + slot * double(i) + (slot - barWidth) / 2;
        out.push_back(Box(QRectF(x, plot.bottom() - h, barWidth, h), PaletteColor(i), 0.1));
        if (o.chart.labels)
            out.push_back(Text(QRectF(plot.left() + slot * double(i), plot.bottom() - h - lineMm, slot, lineMm),
                               ValueText(o.chart, values[i]), labelStyle));
        out.push_back(Text(QRectF(plot.left() + slot * double(i), plot.bottom() + 0.5, slot, 2 * lineMm), categories[i],
                           categoryStyle));
    }
}

// Divides by total, so the caller must pass a sum above 0, with negative values counted as 0 as
// they are here.
QByteArray PieImage(const std::vector<double> &values, double total, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, pixels / 200.0));
    const QRectF disc(2, 2, pixels - 4, pixels - 4);
    // drawPie takes sixteenths of a degree, anticlockwise from three o'clock; this starts at
    // twelve, and negative spans run clockwise. Values 1 and 3 give spans of -1440 and -4320, the
    // second starting at 0. Kept as a double so that rounding errors do not add up.
    double start = 90 * 16;
    for (size_t i = 0; i < values.size(); ++i) {
        const double span = -360.0 * 16 * std::max(0.0, values[i]) / total;
        painter.setBrush(PaletteColor(i));
        painter.drawPie(disc, int(std::lround(start)), int(std::lround(span)));
        start += span;
    }
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void PieChart(const TemplateObject &o, QRectF area, const std::vector<QString> &categories,
              const std::vector<double> &values, const TextStyle &style, std::vector<ChartPrimitive> &out)
{
    double total = 0;
    for (double v : values)
        total += std::max(0.0, v);
    const double side = std::min(area.height(), area.width() / 2);
    if (side <= 1)
        return;
    // With nothing positive to share out the disc is left out, but the legend is still drawn.
    if (total > 0) {
        ChartPrimitive p;
        p.item.kind = PageItem::Kind::Picture;
        p.item.rect = QRectF(area.left(), area.top(), side, side);
        p.picture = PieImage(values, total, 600);
        out.push_back(p);
    }
    const double lineMm = style.pointSize * 0.3528 * 1.5;
    const double legendX = area.left() + side + 3;
    // Categories that do not fit the height get no legend row, though their slices stay in the
    // disc: 40 mm at 10 pt, 5.29 mm a row, shows 7.
    const int rows = std::max(1, int(area.height() / lineMm));
    for (size_t i = 0; i < categories.size() && int(i) < rows; ++i) {
        const double y = area.top() + lineMm * double(i);
        out.push_back(Box(QRectF(legendX, y + lineMm * 0.2, lineMm * 0.6, lineMm * 0.6), PaletteColor(i), 0.1));
        QString text = categories[i];
        if (o.chart.labels) {
            const double share = total > 0 ? 100.0 * std::max(0.0, values[i]) / total : 0;
            text += QStringLiteral(" — %1 (%2%)").arg(ValueText(o.chart, values[i])).arg(share, 0, 'f', 1);
        }
        out.push_back(Text(QRectF(legendX + lineMm, y, area.right() - legendX - lineMm, lineMm), text, style));
    }
}

} // namespace

std::vector<ChartPrimitive> DrawChart(const TemplateObject &o, const QRectF &area,
                                      const std::vector<QString> &categories, const std::vector<double> &values)
{
    std::vector<ChartPrimitive> out;
    TextStyle style;
    style.family = o.family;
    style.pointSize = o.pointSize;
    QRectF body = area;
    if (!o.chart.title.isEmpty()) {
        TextStyle titleStyle = style;
        titleStyle.bold = true;
        titleStyle.pointSize = o.pointSize + 2;
        titleStyle.alignment = 0x0004 | 0x0080;
        const double h = titleStyle.pointSize * 0.3528 * 1.6;
        out.push_back(Text(QRectF(area.left(), area.top(), area.width(), h), o.chart.title, titleStyle));
        // Moves the top edge alone, so the title's height comes off the chart. If too little is
        // left, BarChart and PieChart add nothing and the title stands by itself.
        body.setTop(area.top() + h + 1);
    }
    if (o.chart.type == ChartObject::Type::Bar)
        BarChart(o, body, categories, values, style, out);
    else
        PieChart(o, body, categories, values, style, out);
    return out;
}

} // namespace reports
