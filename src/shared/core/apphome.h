#pragma once

#include <QString>
#include <QStringList>

// The program folder: logs, `Setting/` and the user's own templates live there.
// It is, in this order: the folder of `--home DIR`, the folder of the environment
// variable PBX_HOME, the executable's folder when it is a program folder (it holds
// `Setting/`, or it is writable and not an installed `bin` folder: a build tree), and
// otherwise the user's own folder `$XDG_DATA_HOME/<program>` (`~/.local/share/<program>`).
//
// The shipped files (report templates, the manual, the SQL schema) are looked up in
// the program folder first, so that a user's own copy wins, and then where the
// programs were installed from: beside the executable (a build tree) and in
// `<prefix>/share/talvora` for an executable in `<prefix>/bin` (the packages).
namespace apphome {

// The name of the shipped files' folder under `<prefix>/share`.
inline const QString kDataFolderName = QStringLiteral("talvora");

// What the choice of the folder depends on besides the command line.
struct Environment {
    QString pbxHome;     // PBX_HOME
    QString xdgDataHome; // XDG_DATA_HOME
    QString userHome;    // HOME
};

// The environment of this process.
Environment CurrentEnvironment();

// The program's name for its own folder: the executable's name without "-nox"
// ("talvora" for talvora and talvora-nox).
QString ProgramName(const QString &executablePath);

// True when the folder is an installed `bin` folder: a system one (/usr/bin, /usr/local/bin...)
// or one whose `../share/talvora` exists. Such a folder is never a program folder.
bool IsInstalledFolder(const QString &folder);

// The program folder for these arguments (`--home DIR` or `--home=DIR`), environment,
// executable's folder and program name. Looks at the executable's folder, changes nothing.
QString resolve(const QStringList &arguments, const QString &executableFolder, const Environment &environment,
                const QString &programName);

// The same for this process.
QString resolve(const QStringList &arguments);

// Makes folder the program folder (created when missing) and returns it with a trailing '/'.
QString set(const QString &folder);

// The arguments without `--home DIR` / `--home=DIR`.
QStringList withoutHomeOption(const QStringList &arguments);

// The folders of the shipped files after the program folder, each with a trailing '/':
// the executable's folder, then `<prefix>/share/talvora` (when it exists) for an executable
// in `<prefix>/bin`.
QStringList ShippedFolders(const QString &executableFolder);

// The file or folder `relativePath` ("shablon/printDep_sum.frf"): the program folder's
// when it exists there, else the first shipped one, else the program folder's path
// (which names the missing file in an error).
QString FindShippedFile(const QString &relativePath);
// The same with the shipped folders given (ShippedFolders of an executable's folder).
QString FindShippedFile(const QString &relativePath, const QStringList &shippedFolders);

} // namespace apphome

// Folder of the program, always ending in '/'.
QString GetAppDir();

// Path of a file in the settings folder `Setting/` of the program folder, which is
// created when missing. All settings files (admin.ini, consts.ini, General.ini,
// buttons.ini, ...) live in that one folder.
QString SettingsFilePath(const QString &fileName);
