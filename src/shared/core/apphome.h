#pragma once

#include <QString>
#include <QStringList>

// The program folder: logs, `Setting/` and `shablon/` live there. It is the
// executable's folder unless `--home DIR` on the command line or the environment
// variable PBX_HOME names another.
namespace apphome {

// Picks the folder from the arguments (`--home DIR` or `--home=DIR`), then
// PBX_HOME, then the executable's folder. Does not change the current one.
QString resolve(const QStringList &arguments);

// Makes folder the program folder (created when missing) and returns it with a trailing '/'.
QString set(const QString &folder);

// The arguments without `--home DIR` / `--home=DIR`.
QStringList withoutHomeOption(const QStringList &arguments);

} // namespace apphome

// Folder of the program, always ending in '/'.
QString GetAppDir();

// Path of a file in the settings folder `Setting/` of the program folder, which is
// created when missing. All settings files (admin.ini, consts.ini, General.ini,
// buttons.ini, ...) live in that one folder.
QString SettingsFilePath(const QString &fileName);
