#pragma once

#include <QString>
#include <QtGlobal>

// Facts about this computer, read from the Linux kernel's interfaces.
namespace platform {

struct MemoryInfo {
    quint64 totalBytes = 0;
    quint64 availableBytes = 0;
    quint64 swapTotalBytes = 0;
    quint64 swapFreeBytes = 0;
    int loadPercent = 0; // share of physical memory in use
};

// From /proc/meminfo; all zero when it cannot be read.
MemoryInfo ReadMemoryInfo();

// Nominal clock of the first processor in MHz from /proc/cpuinfo; 0 when unknown.
int CpuMHz();

// The login name of the user running the program; empty when unknown.
QString LoginName();

// The host name; empty when unknown.
QString HostName();

// Hands the memory the allocator keeps free back to the system (the process's
// resident set shrinks after a large job). Returns false when nothing was released.
bool TrimWorkingSet();

} // namespace platform
