#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The local firewall: which one the system uses (ufw or firewalld), the commands that
// open a TCP port in it, and its settings program. The choices and the command lines
// are pure functions; the system is reached through FirewallSystem, which tests
// replace, so they never touch the real firewall.
namespace platform {

enum class FirewallKind { None, Ufw, Firewalld };

// What the firewall routines need from the system.
struct FirewallSystem {
    // The full path of an installed program (also searched in the sbin folders), or empty.
    std::function<QString(const QString &name)> findProgram;
    // Runs a program to its end; false when it cannot be started. exitCode gets its
    // code (-1 after a crash), output its standard output.
    std::function<bool(const QString &program, const QStringList &arguments, int *exitCode, QString *output)> run;
    // Starts a program without waiting for it; false when it cannot be started.
    std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
    // Whether this process runs as root (else the commands go through pkexec).
    bool root = false;
};
// The real system: programs in PATH and the sbin folders, QProcess (keeping the
// event loop running while a command runs), the effective user id.
FirewallSystem LocalFirewallSystem();

// The firewall found: firewalld when its daemon runs, otherwise ufw when installed.
struct FirewallFound {
    FirewallKind kind = FirewallKind::None;
    QString program; // full path of firewall-cmd or ufw
};
// The choice from the facts (pure): firewallCmd and ufw are the programs' paths or empty.
FirewallFound ChooseFirewall(const QString &firewallCmd, bool firewalldRunning, const QString &ufw);
FirewallFound DetectFirewall(const FirewallSystem &system);

struct FirewallCommand {
    QString program;
    QStringList arguments;

    bool operator==(const FirewallCommand &other) const = default;
};
// The commands that open TCP port `port` for incoming connections, labelled with
// `label`, and keep it open after a restart (runtime and permanent rules for
// firewalld). They leave the firewall's state (on or off) as it is. Without root
// every command runs through pkexec, which asks for the administrator's password.
QList<FirewallCommand> OpenPortCommands(const FirewallFound &firewall, quint16 port, const QString &label, bool root);
// One command as a line for messages.
QString CommandLineText(const FirewallCommand &command);

// The result of opening the port: the firewall used and the commands that could not
// be started or ended with an error ("command: reason"); all run even after a failure.
struct FirewallResult {
    FirewallKind kind = FirewallKind::None;
    QStringList failures;
    bool ok() const { return kind != FirewallKind::None && failures.isEmpty(); }
};
FirewallResult OpenFirewallPort(const FirewallSystem &system, quint16 port, const QString &label);

// The firewall's settings program (gufw, firewall-config), or empty when none is installed.
QString FirewallToolProgram(const FirewallSystem &system);

} // namespace platform
