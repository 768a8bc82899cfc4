#pragma once

namespace snapshots {

// Registers the print dialogs of the reports menu for the snapshots program: the
// employee and line dialogs and the per-employee prefix summary.
void RegisterPrintDialogSnapshots();

} // namespace snapshots
