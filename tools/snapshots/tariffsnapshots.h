#pragma once

namespace snapshots {

// Registers the tariff book's windows: the four settings tabs (each alone in a plain
// window), the code and bulk-change dialogs, the holiday window and the zone pick list.
void RegisterTariffSnapshots();

} // namespace snapshots
