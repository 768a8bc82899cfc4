#pragma once

namespace snapshots {

// Registers the windows of the organisation directory for the snapshots program.
void RegisterDirectorySnapshots();

} // namespace snapshots
