#pragma once

namespace snapshots {

// Registers the windows of the call browsing and the login for the snapshots program.
void RegisterBrowsingSnapshots();

} // namespace snapshots
