#include "gridcolors.h"

#include "inifile.h"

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

void GridColors::readFrom(const IniFile &ini)
{
    const QString s = QStringLiteral("Color");
    sebraColors = ini.readBool(s, QStringLiteral("sebraColors"), sebraColors);
    oddColor = quint32(ini.readInteger(s, QStringLiteral("oddColor"), int(oddColor)));
    evenColor = quint32(ini.readInteger(s, QStringLiteral("evenColor"), int(evenColor)));
    selectedColor = quint32(ini.readInteger(s, QStringLiteral("selectedColor"), int(selectedColor)));
    focusedColor = quint32(ini.readInteger(s, QStringLiteral("focusedColor"), int(focusedColor)));
}

bool GridColors::writeTo(IniFile &ini) const
{
    return ini.writeValues(QStringLiteral("Color"),
                           {{QStringLiteral("sebraColors"), sebraColors ? QStringLiteral("1") : QStringLiteral("0")},
                            {QStringLiteral("oddColor"), QString::number(oddColor)},
                            {QStringLiteral("evenColor"), QString::number(evenColor)},
                            {QStringLiteral("selectedColor"), QString::number(selectedColor)},
                            {QStringLiteral("focusedColor"), QString::number(focusedColor)}});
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
