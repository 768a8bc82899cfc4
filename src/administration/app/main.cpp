// Talvora, the administration program: its window, or one of its jobs from the
// command line (`talvora import`, `talvora rate`, `talvora eval-formula`, `talvora report`; see
// talvoracommands.h), the same as `talvora-nox` runs.
#include "administration/app/talvoracommands.h"
#include "administration/browsing/window/talvorastart.h"

int main(int argc, char *argv[])
{
    if (browsing::TalvoraWindowWanted(argc, argv))
        return browsing::RunTalvoraWindow(argc, argv);
    return talvora::RunTalvoraCommandLine(argc, argv);
}
