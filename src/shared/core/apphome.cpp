#include "shared/core/apphome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString g_appDir;

QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString executablePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString executableFolder()
{
    return QFileInfo(executablePath()).absolutePath();
}

// `<prefix>/share/talvora` for an executable folder `<prefix>/bin`; empty for another folder.
QString installedDataFolder(const QString &executableFolder)
{
    const QDir bin(executableFolder);
    if (bin.dirName() != QLatin1String("bin"))
        return {};
    return QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/") + apphome::kDataFolderName));
}

} // namespace

namespace apphome {

Environment CurrentEnvironment()
{
    return {qEnvironmentVariable("PBX_HOME"), qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath()};
}

QString ProgramName(const QString &executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    if (name.endsWith(QLatin1String("-nox")))
        name.chop(4);
    return name.isEmpty() ? QStringLiteral("talvora") : name;
}

bool IsInstalledFolder(const QString &folder)
{
    static const QStringList systemFolders = {
        QStringLiteral("/usr/bin"),   QStringLiteral("/usr/local/bin"),  QStringLiteral("/bin"),
        QStringLiteral("/usr/sbin"),  QStringLiteral("/usr/local/sbin"), QStringLiteral("/sbin"),
        QStringLiteral("/usr/games"), QStringLiteral("/usr/libexec"),
    };
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (systemFolders.contains(clean))
        return true;
    const QString data = installedDataFolder(clean);
    return !data.isEmpty() && QFileInfo(data).isDir();
}

QString resolve(const QStringList &arguments, const QString &executableFolder, const Environment &environment,
                const QString &programName)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--home") && i + 1 < arguments.size())
            return QDir(arguments[i + 1]).absolutePath();
        if (a.startsWith(QLatin1String("--home=")))
            return QDir(a.mid(7)).absolutePath();
    }
    if (!environment.pbxHome.isEmpty())
        return QDir(environment.pbxHome).absolutePath();

    const QString exe = QDir::cleanPath(QDir(executableFolder).absolutePath());
    if (QFileInfo(exe + QStringLiteral("/Setting")).isDir())
        return exe;
    if (QFileInfo(exe).isWritable() && !IsInstalledFolder(exe))
        return exe;

    // XDG: a relative XDG_DATA_HOME is invalid and ignored.
    QString dataHome = environment.xdgDataHome;
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = environment.userHome + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QLatin1Char('/') + programName);
}

QString resolve(const QStringList &arguments)
{
    return resolve(arguments, executableFolder(), CurrentEnvironment(), ProgramName(executablePath()));
}

QString set(const QString &folder)
{
    QDir().mkpath(folder);
    g_appDir = withSlash(QDir(folder).absolutePath());
    return g_appDir;
}

QStringList withoutHomeOption(const QStringList &arguments)
{
    QStringList out;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--home")) {
            // Skips the folder too, or it would remain as a stray argument.
            ++i;
            continue;
        }
        if (a.startsWith(QLatin1String("--home=")))
            continue;
        out << a;
    }
    return out;
}

QStringList ShippedFolders(const QString &executableFolder)
{
    const QString exe = QDir::cleanPath(QDir(executableFolder).absolutePath());
    QStringList folders{withSlash(exe)};
    const QString data = installedDataFolder(exe);
    if (!data.isEmpty() && QFileInfo(data).isDir())
        folders << withSlash(data);
    return folders;
}

QString FindShippedFile(const QString &relativePath)
{
    return FindShippedFile(relativePath, ShippedFolders(executableFolder()));
}

QString FindShippedFile(const QString &relativePath, const QStringList &shippedFolders)
{
    const QString own = GetAppDir() + relativePath;
    if (QFileInfo::exists(own))
        return own;
    for (const QString &folder : shippedFolders)
        if (QFileInfo::exists(folder + relativePath))
            return folder + relativePath;
    return own;
}

} // namespace apphome

QString GetAppDir()
{
    if (g_appDir.isEmpty())
        apphome::set(apphome::resolve({}));
    return g_appDir;
}

QString SettingsFilePath(const QString &fileName)
{
    const QString folder = GetAppDir() + QStringLiteral("Setting");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + fileName;
}
