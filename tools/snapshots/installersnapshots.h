#pragma once

namespace snapshots {

// Registers the database server installer's window for the snapshots program.
void RegisterInstallerSnapshots();

} // namespace snapshots
