#pragma once

#include <QString>
#include <QStringList>

// The database server's option file (`my.cnf` in the program folder): its text, its
// adjustment to the program folder and its writing with the backup rule.
namespace installer {

// The file names in the program folder.
QString ConfigFileName();       // "my.cnf"
QString ConfigBackupFileName(); // "my.cnf.bak"

// The lines of the option file before the adjustment: the client's code page, the
// server's folders, port, code page and collation of the call database, the case-
// insensitive table names and the empty SQL mode the programs need.
QStringList BaseConfigLines();

// One line adjusted to the program folder (ending in '/'): the lines of basedir,
// datadir and character-sets-dir name the folder, its "data/" and its
// "share/charsets/"; backslashes become slashes.
QString AdjustConfigLine(const QString &line, const QString &programDir);

// The whole text for the program folder, lines joined by "\n" (none after the last).
// The character-sets-dir line is kept only when that folder exists.
QString BuildConfigText(const QString &programDir);
// The text the window starts with: the built text, on the port of the program folder's
// my.cnf when one exists (the programs' settings name that port), else on 3306.
QString WindowConfigText(const QString &programDir);

// The text with the value of its "port=" line replaced.
QString WithPort(const QString &text, int port);
// The port of the text's "port=" line; 3306 when there is none.
int ConfigPort(const QString &text);

// The folder of the "basedir=" line: the value without the key and the quotes.
QString ConfigBaseDir(const QString &text);
// The "basedir=" line itself (empty when there is none).
QString ConfigBaseDirLine(const QString &text);
// Whether text has Cyrillic letters (those which the server's folder names must not have).
bool HasCyrillic(const QString &text);

// The text for the system server's configuration folder: the folder lines (basedir,
// datadir, character-sets-dir) are left out, so that the system's server keeps the
// folders it was installed with.
QString SystemDropInText(const QString &text);

// Writes text to path: when path exists and path + ".bak" does not, path becomes the
// backup first (an existing backup is kept). False with the reason on failure.
bool WriteConfigFile(const QString &path, const QString &text, QString *error = nullptr);

} // namespace installer
