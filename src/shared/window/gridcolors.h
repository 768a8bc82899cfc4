#pragma once

#include "shared/core/gridcolorvalues.h"

#include <QColor>

// The colours in force for all grids of the program.
GridColors &SharedGridColors();

// A colour stored as blue-green-red integer, and back.
QColor ColorFromBgr(quint32 bgr);
quint32 BgrFromColor(const QColor &color);

// The colours of one cell about to be drawn: zebra by record number (the first row is 1),
// then the selected colour, then the focused colour; text black on both.
void PaintGridRow(const GridColors &colors, int recordNumber, bool selected, bool focused, QColor &background,
                  QColor &text);
