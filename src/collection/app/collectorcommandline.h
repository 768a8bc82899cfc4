#pragma once

#include <QString>

#include <optional>

class QCoreApplication;

namespace collection {

// The collector's command line, the same for `brenvik` (window program) and
// `brenvik-nox` (core only, for servers and the system service):
//   --headless        collect without a window until SIGTERM or SIGINT
//   --load-file FILE  load a text file of saved PBX lines
//   --home DIR        the program folder (logs, Setting/admin.ini)

// Whether the arguments leave the choice to the window program: false for --headless,
// --load-file and the help options, and when there is no display (said on standard error).
bool CollectorWindowWanted(int argc, char *argv[]);

// Names the program, applies its locale, reads the options (--help prints them and
// ends the program) and sets the program folder. Returns the file of --load-file when
// it is given.
std::optional<QString> PrepareCollectorProgram(QCoreApplication &app);

// The collector without a window: loads the file of --load-file, or else collects until
// SIGTERM or SIGINT. Makes its own QCoreApplication; returns the exit status.
int RunCollectorWithoutWindow(int argc, char *argv[]);

} // namespace collection
