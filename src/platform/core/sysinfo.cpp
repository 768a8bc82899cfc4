#include "platform/core/sysinfo.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <malloc.h>
#include <pwd.h>
#include <unistd.h>

namespace platform {

MemoryInfo ReadMemoryInfo()
{
    MemoryInfo info;
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return info;
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    auto kb = [](const QString &line) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        return parts.size() >= 2 ? parts[1].toULongLong() * 1024ULL : 0ULL;
    };
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("MemTotal:")))
            info.totalBytes = kb(line);
        else if (line.startsWith(QLatin1String("MemAvailable:")))
            info.availableBytes = kb(line);
        else if (line.startsWith(QLatin1String("SwapTotal:")))
            info.swapTotalBytes = kb(line);
        else if (line.startsWith(QLatin1String("SwapFree:")))
            info.swapFreeBytes = kb(line);
    }
    if (info.totalBytes > 0)
        info.loadPercent = int((info.totalBytes - info.availableBytes) * 100 / info.totalBytes);
    return info;
}

int CpuMHz()
{
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    static const QRegularExpression re(QStringLiteral("^cpu MHz\\s*:\\s*([0-9.]+)"),
                                       QRegularExpression::MultilineOption);
    const auto m = re.match(QString::fromLatin1(file.readAll()));
    return m.hasMatch() ? int(m.captured(1).toDouble() + 0.5) : 0;
}

QString LoginName()
{
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString HostName()
{
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return {};
    return QString::fromLocal8Bit(buffer).trimmed();
}

bool TrimWorkingSet()
{
    return malloc_trim(0) != 0;
}

} // namespace platform
