#include "platform/core/shortcuts.h"

#include "platform/core/autostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

namespace {

// An absolute folder of an XDG variable, else the default under the home folder.
QString xdgFolder(const char *variable, const QString &underHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + QLatin1Char('/') + underHome;
}

} // namespace

QString ShortcutFolder(ShortcutPlace place)
{
    switch (place) {
    case ShortcutPlace::Autostart:
        return AutostartFolder();
    case ShortcutPlace::Desktop: {
        // Qt reads the desktop folder of user-dirs.dirs in $XDG_CONFIG_HOME.
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        return desktop.isEmpty() ? QDir::homePath() + QStringLiteral("/Desktop") : desktop;
    }
    case ShortcutPlace::Menu:
        return xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/applications");
    }
    return QString();
}

QString ShortcutFileName(const QString &title)
{
    QString name = title;
    name.replace(QLatin1Char('"'), QLatin1Char('\''));
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name + QStringLiteral(".desktop");
}

QString ShortcutPath(ShortcutPlace place, const QString &title)
{
    return QDir(ShortcutFolder(place)).absoluteFilePath(ShortcutFileName(title));
}

bool ShortcutExists(ShortcutPlace place, const QString &title)
{
    return QFileInfo::exists(ShortcutPath(place, title));
}

bool SetShortcut(ShortcutPlace place, const ShortcutTarget &target, bool present, QString *error)
{
    const QString path = ShortcutPath(place, target.title);
    const bool exists = QFileInfo::exists(path);
    if (present == exists)
        return true;
    if (!present) {
        QFile file(path);
        if (file.remove())
            return true;
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    QSaveFile out(path);
    const QByteArray text =
        (place == ShortcutPlace::Autostart
             ? AutostartEntryText(target.title, target.program, target.arguments, target.workingFolder)
             : DesktopEntryText(target.title, target.program, target.arguments, target.workingFolder))
            .toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(text) < 0 || !out.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, out.errorString());
        return false;
    }
    // A desktop shows a launcher on the desktop only when it may run it.
    if (place == ShortcutPlace::Desktop)
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

} // namespace platform
