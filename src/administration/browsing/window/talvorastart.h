#pragma once

#include <QStringList>

namespace browsing {

// Whether the administration program's arguments ask for its window (no command, or
// only the repair argument "r"); --home DIR is not a command.
bool TalvoraWindowWanted(int argc, char **argv);

// The window start of the administration program: locale, connect, login, schema
// upgrade, main window. Makes its own QApplication; returns the exit status.
int RunTalvoraWindow(int argc, char **argv);

} // namespace browsing
