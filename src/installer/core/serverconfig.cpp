/*
 * Builds, edits and reads the option text as plain lines, without parsing sections, and writes it
 * to disk. BuildConfigText passes the fixed lines through AdjustConfigLine, and WindowConfigText
 * carries nothing but the port over from an existing file. WithPort, ConfigPort and
 * SystemDropInText share IsKeyLine to recognise a key. The functions keep no state between calls.
 * A programDir argument must already end in '/', because file and folder names are appended to it
 * directly.
 */
#include "serverconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace installer {

QString ConfigFileName()
{
    return QStringLiteral("my.cnf");
}

QString ConfigBackupFileName()
{
    return QStringLiteral("my.cnf.bak");
}

QStringList BaseConfigLines()
{
    return {
        QStringLiteral("[client]"),
        QStringLiteral("default-character-set=cp1251"),
        QStringLiteral("[mysqld]"),
        QStringLiteral("basedir=\"/opt/mariadb\""),
        QStringLiteral("datadir=\"/opt/mariadb/data\""),
        QStringLiteral("port=3306"),
        QStringLiteral("character-sets-dir=\"/opt/mariadb/share/charsets/\""),
        QStringLiteral("character-set-server=cp1251"),
        QStringLiteral("collation-server=cp1251_general_ci"),
        QStringLiteral("init-connect=\"SET NAMES cp1251\""),
        QStringLiteral("max_allowed_packet=32M"),
        QStringLiteral("lower_case_table_names=1"),
        QStringLiteral("sql_mode=''"),
        QStringLiteral(
            "#sql-mode=\"STRICT_TRANS_TABLES,STRICT_ALL_TABLES,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION\""),
    };
}

// The whole line is rebuilt, so the folder in the base line does not matter. With "/srv/db/" the
// datadir line becomes datadir="/srv/db/data/", whatever it named before.
QString AdjustConfigLine(const QString &line, const QString &programDir)
{
    QString result = line;
    if (line.contains(QLatin1String("basedir")))
        result = QStringLiteral("basedir=\"") + programDir + QLatin1Char('"');
    else if (line.contains(QLatin1String("datadir")))
        result = QStringLiteral("datadir=\"") + programDir + QStringLiteral("data/\"");
    else if (line.contains(QLatin1String("character-sets-dir")))
        result = QStringLiteral("character-sets-dir=\"") + programDir + QStringLiteral("share/charsets/\"");
    // Runs on lines that matched no key too. In an option file a backslash inside a value starts
    // an escape sequence, so a path must not keep one.
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

QString BuildConfigText(const QString &programDir)
{
    const bool charsets = QFileInfo(programDir + QStringLiteral("share/charsets")).isDir();
    QStringList lines;
    for (const QString &line : BaseConfigLines()) {
        // Without this line the server falls back to its built-in character set folder, while a
        // line naming a missing folder would mislead it.
        if (line.contains(QLatin1String("character-sets-dir")) && !charsets)
            continue;
        lines << AdjustConfigLine(line, programDir);
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {

// Accepts blanks around the key: "port = 3307" is a port line. "#port=3307" is not, as it starts
// with '#', nor is "port-open-timeout=5", as no '=' follows the key.
bool IsKeyLine(const QString &line, const QString &key)
{
    const QString t = line.trimmed();
    return t.startsWith(key) && t.mid(key.size()).trimmed().startsWith(QLatin1Char('='));
}

} // namespace

// Replaces every port line, whichever section it is in, and adds none when the text has none.
QString WithPort(const QString &text, int port)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (IsKeyLine(line, QStringLiteral("port")))
            line = QStringLiteral("port=%1").arg(port);
    return lines.join(QLatin1Char('\n'));
}

int ConfigPort(const QString &text)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!IsKeyLine(line, QStringLiteral("port")))
            continue;
        bool ok = false;
        // Takes all that follows the first '='. A value that is no number or is out of range, such
        // as 70000, is passed over and the search goes on to the next port line.
        const int port = line.section(QLatin1Char('='), 1).trimmed().toInt(&ok);
        if (ok && port > 0 && port < 65536)
            return port;
    }
    return 3306;
}

QString ConfigBaseDirLine(const QString &text)
{
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("basedir=")))
            return line.trimmed();
    return {};
}

// The line basedir="/opt/mariadb" gives /opt/mariadb; a text without the line gives an empty
// string.
QString ConfigBaseDir(const QString &text)
{
    QString value = ConfigBaseDirLine(text);
    value.remove(QStringLiteral("basedir="));
    value.remove(QLatin1Char('"'));
    return value.trimmed();
}

bool HasCyrillic(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

QString SystemDropInText(const QString &text)
{
    QStringList kept;
    // Section headers and the remaining lines keep their order, so each kept key stays under its
    // own section.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (IsKeyLine(line, QStringLiteral("basedir")) || IsKeyLine(line, QStringLiteral("datadir")) ||
            IsKeyLine(line, QStringLiteral("character-sets-dir")))
            continue;
        kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}

bool WriteConfigFile(const QString &path, const QString &text, QString *error)
{
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Не удалось создать папку \"%1\"").arg(folder);
        return false;
    }
    const QString backup = path + QStringLiteral(".bak");
    // The rename happens once, so the backup holds the text found at the first write. Later writes
    // replace path and leave the backup alone.
    if (QFile::exists(path) && !QFile::exists(backup) && !QFile::rename(path, backup)) {
        if (error)
            *error = QStringLiteral("Не удалось переименовать \"%1\" в \"%2\"").arg(path, backup);
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves no half-written option file. The newline is added here because the built text ends
    // without one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8() + '\n') < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("Не удалось записать \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QString WindowConfigText(const QString &programDir)
{
    const QString built = BuildConfigText(programDir);
    QFile existing(programDir + ConfigFileName());
    // A missing or unreadable file means the built text is used with its own port.
    if (!existing.open(QIODevice::ReadOnly))
        return built;
    const int port = ConfigPort(QString::fromUtf8(existing.readAll()));
    return port > 0 ? WithPort(built, port) : built;
}

} // namespace installer
