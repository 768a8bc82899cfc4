#pragma once

// The pages of a prepared report one under another, drawn as they scroll into view
// (only the visible ones, with no bitmap kept per page), at a zoom.

#include "administration/reports/core/reportrender.h"

#include <QAbstractScrollArea>

#include <vector>

namespace reports {

class PageView : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class ZoomMode { Percent, FitWidth, WholePage };

    explicit PageView(QWidget *parent = nullptr);

    // The report shown (not owned; it may grow: call pagesAdded).
    void setReport(const PreparedReport *report);
    void pagesAdded();

    void setZoom(ZoomMode mode, double percent = 100);
    ZoomMode zoomMode() const { return m_zoomMode; }
    // The zoom in effect, in percent of the paper's size.
    double zoomPercent() const;

    // The page at the top of the view; showPage scrolls to a page's top.
    int currentPage() const { return m_current; }
    void showPage(int index);

    // An item drawn on a highlight (a text found); -1, -1: none.
    void setHighlight(int page, int item);
    // Where page `index` is drawn in the viewport's coordinates.
    QRect pageRect(int index) const;

signals:
    void currentPageChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double pixelsPerMm() const;
    double pageTop(int index) const; // in content pixels
    int pageAtY(double y) const;     // the page whose slot holds content y
    void updateGeometry();
    void setCurrent(int index);

    const PreparedReport *m_report = nullptr;
    std::vector<double> m_heightsBefore{0}; // millimetres of the pages above page i
    double m_maxWidthMm = 0;
    ZoomMode m_zoomMode = ZoomMode::FitWidth;
    double m_percent = 100;
    int m_current = 0;
    bool m_scrolling = false; // showPage moves the bars: the current page is already set
    int m_highlightPage = -1;
    int m_highlightItem = -1;
    PictureCache m_pictures;
};

} // namespace reports
