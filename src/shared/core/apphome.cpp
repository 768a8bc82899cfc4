/*
 * Keeps one process-wide folder path from which the settings paths are built. A folder named on
 * the command line takes effect only when the caller hands the result of resolve to set; otherwise
 * the first GetAppDir call resolves without arguments and stores that result.
 */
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

QString executableFolder()
{
    // applicationDirPath needs an application object, so before one exists the /proc link is
    // followed instead; section drops the file name, turning /opt/pbx/app into /opt/pbx.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

} // namespace

namespace apphome {

QString resolve(const QStringList &arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // A trailing --home with no folder after it is passed over, and the search goes on.
        if (a == QLatin1String("--home") && i + 1 < arguments.size())
            return QDir(arguments[i + 1]).absolutePath();
        if (a.startsWith(QLatin1String("--home=")))
            return QDir(a.mid(7)).absolutePath();
    }
    const QString env = qEnvironmentVariable("PBX_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    return executableFolder();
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
