#pragma once

namespace snapshots {

// Registers the settings window, one picture per tab of its own.
void RegisterSettingsSnapshots();

} // namespace snapshots
