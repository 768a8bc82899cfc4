#pragma once

// A prepared report: device-independent pages that the layout produces and that the
// preview, the printer, the PDF writer, an image (tests) and the saved-report file
// (.frp) take as they are. Geometry is in millimetres from the page's top-left corner.
// A page holds plain values only (no QObject, no bitmap of its own): a 2,000-page
// report stays a few megabytes. Pictures and text styles are shared by all pages
// through the tables of PreparedReport.

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace reports {

// How a text is drawn. Families are the template's names ("Arial", "Courier New",
// "Times New Roman"...); the renderer maps them to installed families.
struct TextStyle {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
    int alignment = 0x0001 | 0x0080; // Qt::AlignLeft | Qt::AlignVCenter
    bool wordWrap = false;

    bool operator==(const TextStyle &) const = default;
};

// In a text item this character stands for the number of pages, which is known only
// when the layout has finished; the renderer puts the count in its place.
inline constexpr QChar kPageCountMark = QChar(0xE000);

struct PageItem {
    enum class Kind : std::uint8_t {
        Rect,    // `rect` filled with `fill` (when valid) and outlined with the pen (when penWidth > 0)
        Line,    // from rect.topLeft() to rect.bottomRight() with the pen
        Text,    // `text` of the page's texts in `rect` with style `style`
        Picture, // picture `picture` stretched over `rect`
    };

    Kind kind = Kind::Rect;
    QRectF rect;
    QColor fill; // invalid: no fill
    QColor penColor = Qt::black;
    double penWidth = 0;       // millimetres; 0: no outline
    std::uint8_t penStyle = 1; // Qt::PenStyle (1 = SolidLine)
    int text = -1;             // index into Page::texts
    int style = -1;            // index into PreparedReport::styles
    int picture = -1;          // index into PreparedReport::pictures

    bool operator==(const PageItem &) const = default;
};

struct Page {
    QSizeF sizeMm{210, 297};     // width x height; landscape when width > height
    std::vector<PageItem> items; // drawn in order
    QStringList texts;

    bool operator==(const Page &) const = default;
};

struct PreparedReport {
    QString title; // the template's name, shown in the preview
    std::vector<TextStyle> styles;
    std::vector<QByteArray> pictures; // encoded image files (PNG, JPEG, BMP...)
    std::vector<Page> pages;

    bool operator==(const PreparedReport &) const = default;
};

// Lays out more pages of a report that is still being prepared: appends some pages
// (a few at a time, so that a window stays responsive) and returns true while more
// remain. The preview shows the first pages at once and calls this until it is done;
// the command line calls it in a loop.
using PageProducer = std::function<bool(PreparedReport &report)>;

} // namespace reports
