#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class LogFile;

// System routines shared by the programs: user, computer, disk, memory, files,
// version, waits that keep the event loop running.

// Login name of the user; "Unknown" when it cannot be read.
QString GetUserNameText();
// Host name of this computer, trimmed; empty when it cannot be read.
QString GetComputerNameText();
// Operating system name and version, e.g. "Debian GNU/Linux 12 (bookworm)"; "Unknown" when unknown.
QString GetWindowsVersionText();
// Free bytes available to the user and total bytes of the file system holding path;
// both -1 and false when path cannot be examined.
bool GetDiskSpace(const QString &path, qint64 &freeBytes, qint64 &totalBytes);
// Five lines: memory load, total, free, swap total, swap free.
QString MemoryInfoText();
// Processor clock in MHz; 0 when unknown.
int CpuSpeedMHz();
// The program's version as "major.minor.release.build".
QString GetOwnVersion();
// Date and time of the program's executable file; invalid when unknown.
QDateTime GetExeFileDate();
// Size in bytes of the first file matching path (wildcards allowed in the name); 0 when none.
qint64 GetFileSize64(const QString &path);

// Remembers the current moment; StopwatchText gives the time since then as "hh:mm:ss"
// (one stopwatch for each thread).
void StartStopwatch();
QString StopwatchText();

// Adds to list the files under folder whose names match mask (wildcards), with the
// full path or the bare name, searching sub-folders when recurse. Names longer than
// 254 characters are refused and logged.
void FindFiles(const QString &folder, const QString &mask, QStringList &list, bool fullPath, bool recurse,
               const LogFile *log = nullptr);

// Waits the given milliseconds while processing pending events (timers, sockets).
void LightDelay(int milliseconds, const LogFile *log = nullptr);

// Starts a program and waits for it to end while processing pending events.
// False when it cannot be started.
bool RunAndWait(const QString &program, const QStringList &arguments, int *exitCode = nullptr);
