#pragma once

// Drawing of prepared pages. One routine draws a page on any paint device (the
// preview's widget, a printer, the PDF writer, an image), so that all of them show the
// same page: the same positions and sizes in millimetres, the same fonts.

#include "administration/reports/core/reportpage.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QString>

class QFont;
class QPainter;
class QPaintDevice;

namespace reports {

// The installed family that stands for a template's font family: "Courier..." a
// fixed-width family, "Times..." a serif family, everything else (Arial, MS Sans Serif,
// Verdana, Tahoma...) a sans family with Cyrillic.
QString MapFontFamily(const QString &templateFamily);

// The decoded pictures of one report, decoded once however many pages show them (and
// so embedded once in a PDF).
class PictureCache {
public:
    const QImage &image(const PreparedReport &report, int index);

private:
    QHash<int, QImage> m_images;
};

struct RenderOptions {
    int pageCount = -1;     // what stands in for kPageCountMark; -1: the report's number of pages
    int highlightItem = -1; // an item of the page drawn on a highlight (a text found)
    QColor highlightColor = QColor(255, 230, 0);
    PictureCache *pictures = nullptr; // null: pictures are decoded for this page only
};

// Draws page `pageIndex` of `report` with its top-left corner at the painter's origin;
// one unit of the painter's coordinate system is one millimetre (see ScaleToMillimetres).
// The painter's state is left as it was. An index out of range draws nothing; items that
// name a text or picture the report lacks are passed over, a text whose style the report
// lacks is drawn in the default style.
void RenderPage(QPainter &painter, const PreparedReport &report, int pageIndex, const RenderOptions &options = {});

// Scales the painter so that one unit is one millimetre of the device (times `zoom`).
void ScaleToMillimetres(QPainter &painter, const QPaintDevice &device, double zoom = 1);

// The paper of a page for a paged device (printer, PDF): its size, portrait or landscape
// as the page is, no margins, drawn from the paper's corner.
QPageLayout PageLayoutOf(const Page &page);

// A text item's text as drawn: the page count in place of kPageCountMark.
QString PageText(const Page &page, const PageItem &item, int pageCount);

} // namespace reports
