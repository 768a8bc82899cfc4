#pragma once

#include <QList>
#include <QString>

class DataGrid;
class QWidget;

// The layout storage of a window in a settings file (Setting/General.ini): one section
// per window, keyed by its class name, holding what the flags name:
// Left and Top, Width and Height, and every grid's columns and look (see DataGrid).
enum WindowLayoutFlag { wlPosition = 1, wlSize = 2, wlGrids = 4, wlAll = 7 };

// Restores the stored values (with the busy cursor). A failure logs ", Ошибка № 1000 "
// and shows " Ошибка № 1000 " with the message; the window keeps its design layout then.
bool LoadWindowLayout(QWidget *window, const QList<DataGrid *> &grids, const QString &file, const QString &section,
                      int flags);
// Stores the values. A failure logs ", Ошибка № 2000 " and shows " Ошибка № 2000 " with
// the message (the box closes itself after a second).
bool SaveWindowLayout(const QWidget *window, const QList<DataGrid *> &grids, const QString &file,
                      const QString &section, int flags);

// Moves a window whose left edge lies at or beyond the desktop's width less 10 pixels
// back to the desktop's width less its own width and 5; the same for the top edge.
void KeepFormOnScreen(QWidget *form);
