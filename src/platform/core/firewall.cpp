#include "platform/core/firewall.h"

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace platform {

namespace {

// A password prompt may wait for the user; a command that runs longer has hung.
constexpr int CommandTimeoutMs = 5 * 60 * 1000;

QString findInstalled(const QString &name)
{
    const QString inPath = QStandardPaths::findExecutable(name);
    if (!inPath.isEmpty())
        return inPath;
    // The sbin folders are not in an ordinary user's PATH on Debian.
    return QStandardPaths::findExecutable(
        name, {QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

bool runAndWait(const QString &program, const QStringList &arguments, int *exitCode, QString *output)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart)
        return false;
    timer.start(CommandTimeoutMs);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.error() == QProcess::FailedToStart)
        return false;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
        if (exitCode)
            *exitCode = -1;
        return true;
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return true;
}

} // namespace

FirewallSystem LocalFirewallSystem()
{
    FirewallSystem system;
    system.findProgram = findInstalled;
    system.run = runAndWait;
    system.startDetached = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
    system.root = geteuid() == 0;
    return system;
}

FirewallFound ChooseFirewall(const QString &firewallCmd, bool firewalldRunning, const QString &ufw)
{
    if (!firewallCmd.isEmpty() && firewalldRunning)
        return {FirewallKind::Firewalld, firewallCmd};
    if (!ufw.isEmpty())
        return {FirewallKind::Ufw, ufw};
    return {};
}

FirewallFound DetectFirewall(const FirewallSystem &system)
{
    const QString firewallCmd = system.findProgram(QStringLiteral("firewall-cmd"));
    bool running = false;
    if (!firewallCmd.isEmpty()) {
        int code = -1;
        QString output;
        running = system.run(firewallCmd, {QStringLiteral("--state")}, &code, &output) && code == 0 &&
                  output.trimmed() == QLatin1String("running");
    }
    return ChooseFirewall(firewallCmd, running, system.findProgram(QStringLiteral("ufw")));
}

QList<FirewallCommand> OpenPortCommands(const FirewallFound &firewall, quint16 port, const QString &label, bool root)
{
    const QString tcpPort = QString::number(port) + QStringLiteral("/tcp");
    QList<QStringList> lines;
    switch (firewall.kind) {
    case FirewallKind::None:
        return {};
    case FirewallKind::Ufw:
        lines << QStringList{QStringLiteral("allow"), tcpPort, QStringLiteral("comment"), label};
        break;
    case FirewallKind::Firewalld:
        // firewalld keeps no label for a port. The running rules and the stored ones,
        // without a reload (which would drop other running changes).
        lines << QStringList{QStringLiteral("--add-port=") + tcpPort}
              << QStringList{QStringLiteral("--permanent"), QStringLiteral("--add-port=") + tcpPort};
        break;
    }
    QList<FirewallCommand> commands;
    for (const QStringList &arguments : lines) {
        if (root)
            commands << FirewallCommand{firewall.program, arguments};
        else
            commands << FirewallCommand{QStringLiteral("pkexec"), QStringList{firewall.program} + arguments};
    }
    return commands;
}

QString CommandLineText(const FirewallCommand &command)
{
    QStringList parts{command.program};
    for (const QString &argument : command.arguments)
        parts << (argument.contains(QLatin1Char(' ')) ? QLatin1Char('"') + argument + QLatin1Char('"') : argument);
    return parts.join(QLatin1Char(' '));
}

FirewallResult OpenFirewallPort(const FirewallSystem &system, quint16 port, const QString &label)
{
    FirewallResult result;
    const FirewallFound firewall = DetectFirewall(system);
    result.kind = firewall.kind;
    for (const FirewallCommand &command : OpenPortCommands(firewall, port, label, system.root)) {
        int code = -1;
        if (!system.run(command.program, command.arguments, &code, nullptr))
            result.failures << CommandLineText(command) + QStringLiteral(": программа не запускается");
        else if (code != 0)
            result.failures << CommandLineText(command) + QStringLiteral(": код завершения ") + QString::number(code);
    }
    return result;
}

QString FirewallToolProgram(const FirewallSystem &system)
{
    const FirewallFound firewall = DetectFirewall(system);
    QStringList tools{QStringLiteral("gufw"), QStringLiteral("firewall-config")};
    if (firewall.kind == FirewallKind::Firewalld)
        std::swap(tools[0], tools[1]);
    for (const QString &tool : tools) {
        const QString path = system.findProgram(tool);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

} // namespace platform
