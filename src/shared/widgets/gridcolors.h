#pragma once

#include <QColor>

class IniFile;

// The colours every grid paints with: zebra rows, selected rows, the focused cell.
// Program-wide, held in memory; the settings stores them as integers in
// blue-green-red order (section [Color] of consts.ini).
struct GridColors {
    bool sebraColors = true;
    quint32 oddColor = 0xFFF0F0;
    quint32 evenColor = 0xFFFFFF;
    quint32 selectedColor = 14798534;
    quint32 focusedColor = 14270903;

    // Reset values of the column dialog's "По умолчанию" buttons.
    static constexpr quint32 kDialogFocusedDefault = 13281691;
    static constexpr quint32 kDialogSelectedDefault = 14996428;

    void readFrom(const IniFile &ini);
    // False when the file could not be written (IniFile::lastError tells why).
    bool writeTo(IniFile &ini) const;
};

// The colours in force for all grids of the program.
GridColors &SharedGridColors();

// A colour stored as blue-green-red integer, and back.
QColor ColorFromBgr(quint32 bgr);
quint32 BgrFromColor(const QColor &color);

// The colours of one cell about to be drawn: zebra by record number (the first row is 1),
// then the selected colour, then the focused colour; text black on both.
void PaintGridRow(const GridColors &colors, int recordNumber, bool selected, bool focused, QColor &background,
                  QColor &text);
