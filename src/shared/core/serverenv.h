#pragma once

#include "database.h"

// Connection to a private server named by environment variables <prefix>_HOST,
// _PORT, _USER and _PASSWORD (defaults 127.0.0.1, 3306, root, empty), with no
// database chosen: what tests and benchmarks use to reach the server their
// scripts started.
ConnectionSettings ServerSettingsFromEnvironment(const QString &prefix);
