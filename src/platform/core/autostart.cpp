#include "platform/core/autostart.h"

#include <QDir>
#include <QSaveFile>

namespace platform {

namespace {

// One argument of the Exec key: quoted when it holds anything but plain characters,
// with the characters the quoting rules reserve escaped; '%' doubled (field codes).
QString execArgument(const QString &arg)
{
    QString value = arg;
    value.replace(QLatin1Char('%'), QStringLiteral("%%"));
    static const QString plain = QStringLiteral("-_./=+,:@");
    bool quote = value.isEmpty();
    for (const QChar c : value)
        if (!c.isLetterOrNumber() && !plain.contains(c))
            quote = true;
    if (!quote)
        return value;
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

// A string value of the entry: backslash, line breaks and tabs escaped.
QString entryValue(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

} // namespace

QString AutostartFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir(config).absoluteFilePath(QStringLiteral("autostart"));
}

QString DesktopEntryText(const QString &name, const QString &program, const QStringList &arguments,
                         const QString &workingFolder)
{
    QStringList exec{execArgument(program)};
    for (const QString &a : arguments)
        exec << execArgument(a);
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "Path=%3\n"
                          "Terminal=false\n")
        .arg(entryValue(name), entryValue(exec.join(QLatin1Char(' '))), entryValue(workingFolder));
}

QString AutostartEntryText(const QString &name, const QString &program, const QStringList &arguments,
                           const QString &workingFolder)
{
    return DesktopEntryText(name, program, arguments, workingFolder) +
           QStringLiteral("X-GNOME-Autostart-enabled=true\n");
}

bool WriteAutostartEntry(const QString &name, const QString &program, const QStringList &arguments,
                         const QString &workingFolder, QString *error, QString *path)
{
    const QString folder = AutostartFolder();
    const QString file = QDir(folder).absoluteFilePath(name + QStringLiteral(".desktop"));
    if (path)
        *path = file;
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(AutostartEntryText(name, program, arguments, workingFolder).toUtf8()) < 0 || !out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace platform
