#pragma once

namespace snapshots {

// Registers the window of the call archive for the snapshots program.
void RegisterArchiveSnapshots();

} // namespace snapshots
