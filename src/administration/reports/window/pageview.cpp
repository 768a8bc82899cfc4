#include "administration/reports/window/pageview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace reports {

namespace {

constexpr int kGap = 12; // pixels around and between the pages
const QColor kBackground(128, 128, 128);

} // namespace

PageView::PageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

void PageView::setReport(const PreparedReport *report)
{
    m_report = report;
    m_pictures = PictureCache();
    m_heightsBefore.assign(1, 0);
    m_maxWidthMm = 0;
    m_current = 0;
    m_highlightPage = m_highlightItem = -1;
    pagesAdded();
    verticalScrollBar()->setValue(0);
}

void PageView::pagesAdded()
{
    const std::size_t count = m_report ? m_report->pages.size() : 0;
    for (std::size_t i = m_heightsBefore.size() - 1; i < count; ++i) {
        const QSizeF size = m_report->pages[i].sizeMm;
        m_heightsBefore.push_back(m_heightsBefore.back() + std::max(1.0, size.height()));
        m_maxWidthMm = std::max(m_maxWidthMm, size.width());
    }
    updateGeometry();
    viewport()->update();
}

double PageView::pixelsPerMm() const
{
    const double dpmm = logicalDpiX() / 25.4;
    const int pages = int(m_heightsBefore.size()) - 1;
    const double availableWidth = std::max(50, viewport()->width() - 2 * kGap);
    switch (m_zoomMode) {
    case ZoomMode::FitWidth:
        if (m_maxWidthMm > 0)
            return availableWidth / m_maxWidthMm;
        break;
    case ZoomMode::WholePage:
        if (pages > 0) {
            const QSizeF size = m_report->pages[std::clamp(m_current, 0, pages - 1)].sizeMm;
            const double availableHeight = std::max(50, viewport()->height() - 2 * kGap);
            return std::min(availableWidth / std::max(1.0, size.width()),
                            availableHeight / std::max(1.0, size.height()));
        }
        break;
    case ZoomMode::Percent:
        break;
    }
    return dpmm * m_percent / 100;
}

double PageView::zoomPercent() const
{
    return pixelsPerMm() / (logicalDpiX() / 25.4) * 100;
}

double PageView::pageTop(int index) const
{
    return kGap * (index + 1) + m_heightsBefore[index] * pixelsPerMm();
}

int PageView::pageAtY(double y) const
{
    const int pages = int(m_heightsBefore.size()) - 1;
    int lo = 0, hi = pages - 1;
    while (lo < hi) { // the last page whose top is above y
        const int mid = (lo + hi + 1) / 2;
        if (pageTop(mid) - kGap <= y)
            lo = mid;
        else
            hi = mid - 1;
    }
    return std::max(0, lo);
}

QRect PageView::pageRect(int index) const
{
    if (!m_report || index < 0 || index >= int(m_heightsBefore.size()) - 1)
        return {};
    const double ppm = pixelsPerMm();
    const QSizeF size = m_report->pages[index].sizeMm;
    const double contentWidth = m_maxWidthMm * ppm + 2 * kGap;
    const double x =
        std::max(double(kGap), (std::max(contentWidth, double(viewport()->width())) - size.width() * ppm) / 2) -
        horizontalScrollBar()->value();
    const double y = pageTop(index) - verticalScrollBar()->value();
    return QRectF(x, y, size.width() * ppm, size.height() * ppm).toAlignedRect();
}

void PageView::updateGeometry()
{
    const int pages = int(m_heightsBefore.size()) - 1;
    const double ppm = pixelsPerMm();
    const int contentHeight =
        pages > 0
            ? int(std::ceil(pageTop(pages - 1) + (m_heightsBefore[pages] - m_heightsBefore[pages - 1]) * ppm)) + kGap
            : 0;
    // At the width of the window the page is exactly as wide as the room for it; the
    // rounding of the scale must not make it a pixel wider and bring a scroll bar up.
    const int contentWidth = int(std::ceil(m_maxWidthMm * ppm - 0.01)) + 2 * kGap;
    const bool keep = m_scrolling;
    m_scrolling = true;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
    m_scrolling = keep;
}

void PageView::setZoom(ZoomMode mode, double percent)
{
    m_zoomMode = mode;
    m_percent = std::clamp(percent, 10.0, 1000.0);
    const int current = m_current;
    updateGeometry();
    showPage(current);
}

void PageView::showPage(int index)
{
    const int pages = int(m_heightsBefore.size()) - 1;
    if (pages == 0)
        return;
    index = std::clamp(index, 0, pages - 1);
    const int previous = m_current;
    m_scrolling = true;
    m_current = index; // also the page that the whole-page zoom fits
    if (m_zoomMode == ZoomMode::WholePage)
        updateGeometry();
    verticalScrollBar()->setValue(int(pageTop(index)) - kGap);
    m_scrolling = false;
    viewport()->update();
    if (previous != index)
        emit currentPageChanged(index);
}

void PageView::setCurrent(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    emit currentPageChanged(index);
}

void PageView::setHighlight(int page, int item)
{
    m_highlightPage = page;
    m_highlightItem = item;
    viewport()->update();
}

void PageView::scrollContentsBy(int dx, int dy)
{
    if (!m_scrolling && m_heightsBefore.size() > 1) {
        const QScrollBar *bar = verticalScrollBar();
        const int last = int(m_heightsBefore.size()) - 2;
        setCurrent(bar->value() == bar->maximum() && bar->maximum() > 0 ? last : pageAtY(bar->value() + kGap));
    }
    viewport()->scroll(dx, dy); // what stays in view is moved, only the strip that comes in is drawn
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int current = m_current;
    updateGeometry();
    if (m_zoomMode != ZoomMode::Percent)
        showPage(current);
}

void PageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), kBackground);
    const int pages = int(m_heightsBefore.size()) - 1;
    if (pages == 0)
        return;
    const double ppm = pixelsPerMm();
    const int top = verticalScrollBar()->value();
    RenderOptions options;
    options.pictures = &m_pictures;
    for (int i = pageAtY(top + event->rect().top()); i < pages; ++i) {
        const QRect r = pageRect(i);
        if (r.top() > event->rect().bottom())
            break;
        if (!r.intersects(event->rect()))
            continue;
        painter.fillRect(r.translated(3, 3), QColor(80, 80, 80));
        painter.fillRect(r, Qt::white);
        painter.save();
        painter.setClipRect(r);
        painter.translate(r.topLeft());
        painter.scale(ppm, ppm);
        options.highlightItem = i == m_highlightPage ? m_highlightItem : -1;
        RenderPage(painter, *m_report, i, options);
        painter.restore();
    }
}

} // namespace reports
