#pragma once

class QWidget;

// Fonts for screens that are not 96 dots per inch.

// The screen's horizontal dots per inch in dpi; whether it is 96.
// An error is logged as ", Ошибка № 1003 " and gives false.
bool IsDefaultDpi(int &dpi);

// For control and every control inside it that has a font of its own (not the
// parent's): font Tahoma with the given height (negative: character height in
// pixels). A failure on one control is logged (", Ошибка № 1002 ") and the rest go on.
void SetControlFonts(QWidget *control, int height);

// What every window of the base runs when shown: SetControlFonts(window, -12)
// unless the screen is at 96 dpi. A failure is logged and shown as error 1001.
void AdjustWindowFonts(QWidget *window);
