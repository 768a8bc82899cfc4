#pragma once

namespace snapshots {

// Registers the collector's windows with the snapshot program (main window, template
// dialog, line dialog).
void RegisterCollectionSnapshots();

} // namespace snapshots
