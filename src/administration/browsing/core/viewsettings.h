#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class IniFile;

namespace browsing {

// How the main toolbar lays out its buttons (the tags of the three "Вид" items).
enum ToolbarLayout { tlIconsOnly = 1, tlCaptionBeside = 2, tlCaptionUnder = 3 };

// The main window's own settings in Setting/admin.ini: the photo window
// ([general] showPhoto) and the toolbar layout items ([viewToolButtons]).
struct ViewSettings {
    // Off unless turned on: the photo window is a tool window over the list.
    bool showPhoto = false;
    // Check states of "Без надписей", "Горизонтально с надписями" and
    // "Вертикально с надписями" (one radio group; the last is checked by design).
    bool showCaptions = false;
    bool showTBlist = false;
    bool showTBvert = true;

    // Reads the three items in this order, each with its current check state as
    // default; a true value checks its item and unchecks the others, a false one
    // unchecks it. Raises AppError when the file cannot be read.
    void read(const IniFile &ini);
    // Raises AppError when the file cannot be written.
    void write(IniFile &ini) const;
    // The layout of the checked item; the design layout (captions under the icons)
    // when none is checked.
    ToolbarLayout layout() const;
    // Checks the item of a layout (the others are unchecked); other values change nothing.
    void setLayout(int tag);
};

// The toolbar buttons shown by default (their captions).
QStringList DefaultButtonCaptions();

// Which toolbar buttons the buttons file makes visible: one flag per caption, in
// toolbar order. The file holds one caption per line (CR LF); a button shows when a
// line, trimmed, equals its trimmed caption (letter case counts). A missing file is
// written with the default captions; a file naming no button is rewritten with its
// lines followed by the defaults; an empty file shows the defaults and stays as it is.
// Raises AppError when the file cannot be read or written.
QList<bool> VisibleButtons(const QString &path, const QStringList &captions);
// Saves captions to the buttons file (code page 1251, CR LF). Raises AppError on failure.
void SaveButtonsFile(const QString &path, const QStringList &captions);

} // namespace browsing
