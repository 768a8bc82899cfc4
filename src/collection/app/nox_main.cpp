// brenvik-nox, the call collector for a computer without a desktop (a server, the
// system service): the modes of `brenvik` that need no window, from an executable that
// links neither QtWidgets nor QtGui.
//   brenvik-nox [--headless] [--home DIR]   collect until SIGTERM or SIGINT
//   brenvik-nox --load-file FILE [--home DIR]
#include "collection/app/collectorcommandline.h"

int main(int argc, char *argv[])
{
    return collection::RunCollectorWithoutWindow(argc, argv);
}
