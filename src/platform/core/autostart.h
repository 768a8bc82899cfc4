#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The user's autostart folder of the desktop ($XDG_CONFIG_HOME/autostart, by default
// ~/.config/autostart).
QString AutostartFolder();

// The text of a desktop entry (Desktop Entry Specification) that starts program with
// arguments in workingFolder.
QString DesktopEntryText(const QString &name, const QString &program, const QStringList &arguments,
                         const QString &workingFolder);

// The text of a desktop entry that starts program with arguments in workingFolder
// when the user logs in.
QString AutostartEntryText(const QString &name, const QString &program, const QStringList &arguments,
                           const QString &workingFolder);

// Writes AutostartFolder()/<name>.desktop (replacing an older one). False with error on failure.
bool WriteAutostartEntry(const QString &name, const QString &program, const QStringList &arguments,
                         const QString &workingFolder, QString *error = nullptr, QString *path = nullptr);

} // namespace platform
