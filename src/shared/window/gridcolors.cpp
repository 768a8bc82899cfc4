#include "shared/window/gridcolors.h"

GridColors &SharedGridColors()
{
    static GridColors colors;
    return colors;
}

QColor ColorFromBgr(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

quint32 BgrFromColor(const QColor &c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

void PaintGridRow(const GridColors &colors, int recordNumber, bool selected, bool focused, QColor &background,
                  QColor &text)
{
    if (colors.sebraColors)
        background = ColorFromBgr(recordNumber % 2 != 0 ? colors.oddColor : colors.evenColor);
    if (selected) {
        background = ColorFromBgr(colors.selectedColor);
        text = Qt::black;
    }
    if (focused) {
        background = ColorFromBgr(colors.focusedColor);
        text = Qt::black;
    }
}
