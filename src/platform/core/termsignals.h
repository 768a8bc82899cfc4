#pragma once

#include <QObject>

#include <functional>

namespace platform {

// Runs handler on the event loop of context's thread when the process gets SIGTERM,
// SIGINT or SIGHUP (end of session). Call once per program.
void WatchTerminationSignals(QObject *context, std::function<void()> handler);

} // namespace platform
