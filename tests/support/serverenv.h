#pragma once

#include "shared/core/database.h"

// Connection to a private server named by environment variables <prefix>_HOST,
// _PORT, _USER and _PASSWORD (defaults 127.0.0.1, 3306, root, empty), with no
// database chosen: what tests and benchmarks use to reach the server their
// scripts started.
ConnectionSettings ServerSettingsFromEnvironment(const QString &prefix);

// Connects db to that server and gives it a fresh call database `name` made from
// the base schema (an older one of that name is dropped). Raises AppError.
void ConnectToFreshDatabase(Database &db, const QString &prefix, const QString &name);
