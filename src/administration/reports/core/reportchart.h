#pragma once

// Charts of report templates drawn as page primitives: a bar chart as rectangles,
// lines and texts; a pie chart as a picture of the disc with a legend of rectangles
// and texts beside it.

#include "administration/reports/core/reportpage.h"
#include "administration/reports/core/reporttemplate.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace reports {

struct ChartPrimitive {
    PageItem item;      // text, style and picture indices unset
    QString text;       // Text items
    TextStyle style;    // Text items
    QByteArray picture; // Picture items: an encoded PNG
};

// The primitives of chart object over area (page millimetres) for the categories
// and their summed values (negative values are drawn as 0).
std::vector<ChartPrimitive> DrawChart(const TemplateObject &chart, const QRectF &area,
                                      const std::vector<QString> &categories, const std::vector<double> &values);

} // namespace reports
