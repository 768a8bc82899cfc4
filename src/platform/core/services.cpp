#include "services.h"

#include <QFile>
#include <QProcess>

#include <signal.h>
#include <unistd.h>

namespace platform {

QStringList SystemctlArgs(const QString &verb, const QString &unit, bool userUnit)
{
    QStringList args;
    if (userUnit)
        args << QStringLiteral("--user");
    args << verb << ServiceUnitName(unit);
    return args;
}

QStringList SystemctlShowArgs(const QString &property, const QString &unit, bool userUnit)
{
    QStringList args;
    if (userUnit)
        args << QStringLiteral("--user");
    args << QStringLiteral("show") << QStringLiteral("-p") << property << QStringLiteral("--value")
         << ServiceUnitName(unit);
    return args;
}

ServiceState ServiceStateFromActiveState(const QString &activeState)
{
    const QString s = activeState.trimmed();
    if (s == QLatin1String("active") || s == QLatin1String("reloading"))
        return ServiceRunning;
    if (s == QLatin1String("activating"))
        return ServiceStartPending;
    if (s == QLatin1String("deactivating"))
        return ServiceStopPending;
    if (s == QLatin1String("inactive") || s == QLatin1String("failed"))
        return ServiceStopped;
    return ServiceUnknown;
}

QString ServiceUnitName(const QString &name)
{
    if (name.contains(QLatin1Char('.')))
        return name;
    return name + QStringLiteral(".service");
}

bool RunCommand(const QString &program, const QStringList &arguments, QString *output, int *exitCode, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return true;
}

bool UserSessionAvailable()
{
    // "running", "degraded", "starting"...: any answer from the manager; without one
    // systemctl fails to reach the user bus.
    QString out;
    int code = -1;
    if (!RunCommand(QStringLiteral("systemctl"), {QStringLiteral("--user"), QStringLiteral("is-system-running")}, &out,
                    &code, 10000))
        return false;
    return !out.isEmpty() && out != QLatin1String("offline") && out != QLatin1String("unknown");
}

namespace {

QString ShowProperty(const QString &name, const QString &property)
{
    QString out;
    int code = -1;
    if (!RunCommand(QStringLiteral("systemctl"), SystemctlShowArgs(property, name), &out, &code, 10000) || code != 0)
        return {};
    return out;
}

} // namespace

bool ServiceExists(const QString &name)
{
    return ShowProperty(name, QStringLiteral("LoadState")) == QLatin1String("loaded");
}

bool ServiceEnabled(const QString &name)
{
    return ShowProperty(name, QStringLiteral("UnitFileState")) == QLatin1String("enabled");
}

ServiceState GetServiceState(const QString &name)
{
    if (!ServiceExists(name))
        return ServiceUnknown;
    return ServiceStateFromActiveState(ShowProperty(name, QStringLiteral("ActiveState")));
}

bool IsServiceRunning(const QString &name)
{
    return GetServiceState(name) == ServiceRunning;
}

bool IsUserAdmin()
{
    return geteuid() == 0;
}

bool ProcessRuns(qint64 pid, const QStringList &names)
{
    if (pid <= 0 || kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    if (names.isEmpty())
        return true;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return true; // no /proc: the signal test has to do
    const QString program = QString::fromLocal8Bit(comm.readAll()).trimmed();
    for (const QString &n : names)
        if (program.startsWith(n))
            return true;
    return false;
}

} // namespace platform
