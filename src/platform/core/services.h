#pragma once

#include <QString>
#include <QStringList>

// The system's services (systemd) and the administrator check: the routines the
// database server installer needs. The command lines are built by pure functions
// so that they can be checked without root or a running systemd.
namespace platform {

// The service states, with the codes the installer works with.
enum ServiceState {
    ServiceUnknown = 0, // no such service, or the query failed
    ServiceStopped = 1,
    ServiceStartPending = 2,
    ServiceStopPending = 3,
    ServiceRunning = 4,
};

// Arguments of "systemctl [--user] VERB UNIT" (VERB: enable, disable, start, stop, ...).
QStringList SystemctlArgs(const QString &verb, const QString &unit, bool userUnit = false);
// Arguments of "systemctl [--user] show -p PROPERTY --value UNIT".
QStringList SystemctlShowArgs(const QString &property, const QString &unit, bool userUnit = false);
// The state code of a unit's ActiveState ("active", "inactive", "activating", ...).
ServiceState ServiceStateFromActiveState(const QString &activeState);
// A unit name with ".service" appended when it has no type suffix.
QString ServiceUnitName(const QString &name);

// Runs a program to its end (at most timeoutMs) without a shell. False when it cannot
// be started or does not end in time; output gets its standard output, trimmed.
bool RunCommand(const QString &program, const QStringList &arguments, QString *output = nullptr,
                int *exitCode = nullptr, int timeoutMs = 60000);

// The system's service named `name` (the machine argument of the other systems is not
// needed: only the local one is asked). ServiceExists: systemd knows the unit.
bool ServiceExists(const QString &name);
// Whether the unit is enabled (started with the system).
bool ServiceEnabled(const QString &name);
ServiceState GetServiceState(const QString &name);
bool IsServiceRunning(const QString &name);

// Whether this user has a running systemd user manager ("systemctl --user" works).
bool UserSessionAvailable();

// Whether the program runs with administrator rights (as root).
bool IsUserAdmin();

// Whether the process of pid runs and its program name starts with one of names.
bool ProcessRuns(qint64 pid, const QStringList &names = {});

} // namespace platform
