#pragma once

#include <QString>

class LogFile;
class QWidget;

namespace browsing {

// "Сохранить как рисунок" of the chart windows.

// Saves the picture of view to path in the format its suffix names (bmp without one); a
// failure is shown, and logged to log when one is given. False then.
bool SaveChartImage(QWidget *view, const QString &path, const LogFile *log);

// Asks for the picture's file in the user's pictures folder (home without one), the
// format suffix first ("bmp" or "png"), the other offered too. Empty when cancelled.
QString AskChartImagePath(QWidget *parent, const QString &suffix);

} // namespace browsing
