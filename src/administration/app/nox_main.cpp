// talvora-nox, the administration program's jobs for a computer without a desktop:
// the command line of `talvora` without its window, from an executable that links no
// QtWidgets. Without a command it prints the commands.
#include "administration/app/talvoracommands.h"

int main(int argc, char *argv[])
{
    return talvora::RunTalvoraCommandLine(argc, argv);
}
