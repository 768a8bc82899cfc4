#pragma once

#include <QtGlobal>

namespace collection {

// Numbers for the connections (and file sessions) of every link, never the same twice in a
// run: a reply or an acknowledgement owed to one connection is never given to another.
inline quint64 NextLinkConnection()
{
    static quint64 last = 0;
    return ++last;
}

} // namespace collection
