#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The places a program's desktop entry can be put (freedesktop.org): started when the
// user logs in, shown on the desktop, listed in the applications menu.
enum class ShortcutPlace { Autostart, Desktop, Menu };

// The folder of a place: $XDG_CONFIG_HOME/autostart, the user's desktop folder
// (user-dirs.dirs, ~/Desktop by default), $XDG_DATA_HOME/applications.
QString ShortcutFolder(ShortcutPlace place);

// The file name of a program's entry: title with every double quote replaced by an
// apostrophe and every slash by a dash, + ".desktop".
QString ShortcutFileName(const QString &title);

// The entry of title in place.
QString ShortcutPath(ShortcutPlace place, const QString &title);
bool ShortcutExists(ShortcutPlace place, const QString &title);

// What one entry starts: program with arguments in workingFolder.
struct ShortcutTarget {
    QString title;
    QString program;
    QStringList arguments;
    QString workingFolder;
};

// Puts (present) or removes the entry of target.title in place. An existing entry is
// not written again and a missing one is not removed. False with error on failure.
bool SetShortcut(ShortcutPlace place, const ShortcutTarget &target, bool present, QString *error = nullptr);

} // namespace platform
