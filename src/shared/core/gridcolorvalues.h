#pragma once

#include <QtGlobal>

// The colours every grid paints with: zebra rows, selected rows, the focused cell.
// Program-wide, held in memory by the grids (SharedGridColors); the program settings
// store them as integers in blue-green-red order (section [Color] of consts.ini).
struct GridColors {
    bool sebraColors = true;
    quint32 oddColor = 0xFFF0F0;
    quint32 evenColor = 0xFFFFFF;
    quint32 selectedColor = 14798534;
    quint32 focusedColor = 14270903;

    // Reset values of the column dialog's "По умолчанию" buttons.
    static constexpr quint32 kDialogFocusedDefault = 13281691;
    static constexpr quint32 kDialogSelectedDefault = 14996428;
};
