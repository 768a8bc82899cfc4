/*
 * Keeps a settings file in memory as an ordered list of sections with their entries. reload()
 * parses the file into that list and the read methods answer from it without touching the disk.
 * The write and delete methods change the list first and then have save() write the whole file
 * anew. Only sections and entries are held, so comments and lines that were not understood are not
 * written back. Changes made to the file by others are seen only after another reload().
 */
#include "shared/core/inifile.h"

#include "shared/core/cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line break would split the entry: each one becomes a blank.
QString oneLine(QString value)
{
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

} // namespace

IniFile::IniFile(QString path, bool privateFile) : m_path(std::move(path)), m_private(privateFile)
{
    reload();
}

bool IniFile::reload()
{
    // Cleared before the file is opened, so a failed read leaves no sections and the read methods
    // return their defaults.
    m_sections.clear();
    m_error.clear();
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return false;
    }
    QByteArray bytes = file.readAll();
    // The byte order mark is cut before the encoding is chosen, so the decoders get only the text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = cp1251::looksLikeUtf8(bytes) ? QString::fromUtf8(bytes) : cp1251::decode(bytes);

    // Points into m_sections, which may move its elements when a section is appended. That is
    // harmless because the only append in this loop happens where current is set again.
    Section *current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A header that occurs twice returns the section already there, so the entries of both
            // blocks are merged.
            current = &sectionFor(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips lines without '=' (-1), lines with an empty key (0) and entries before the first
        // header. Only the first '=' splits, so "a=b=c" gives the key a and the value "b=c".
        if (eq <= 0 || !current)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // One pair of quotes is removed after the trimming, so blanks inside the quotes survive.
        // The size test keeps a lone quote as it is.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        bool found = false;
        for (auto &e : current->entries) {
            if (sameName(e.key, key)) {
                found = true; // the first occurrence wins, as with the Windows profile routines
                break;
            }
        }
        if (!found)
            current->entries.append({key, value});
    }
    return true;
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    for (const auto &s : m_sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

// Finds the section or appends an empty one, which keeps names unique regardless of case. The
// reference is good only until m_sections next changes.
IniFile::Section &IniFile::sectionFor(const QString &name)
{
    for (auto &s : m_sections)
        if (sameName(s.name, name))
            return s;
    m_sections.append({name, {}});
    return m_sections.last();
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    if (const Section *s = findSection(section))
        for (const auto &e : s->entries)
            if (sameName(e.key, key))
                return true;
    return false;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const auto &s : m_sections)
        out << s.name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    if (const Section *s = findSection(section))
        for (const auto &e : s->entries)
            out << e.key;
    return out;
}

// An entry with an empty value returns that empty value; the default is for a missing section or
// key.
QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    if (const Section *s = findSection(section))
        for (const auto &e : s->entries)
            if (sameName(e.key, key))
                return e.value;
    return defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    // A missing key reads as empty text, which fails every conversion below and ends in the
    // default.
    const QString text = readString(section, key).trimmed();
    bool ok = false;
    int value = text.toInt(&ok);
    // Hexadecimal is tried only after decimal has failed: "0x1F" and "$1F" both give 31. A number
    // too large for int fails as well and gives the default.
    if (!ok && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    if (!ok && text.startsWith(QLatin1Char('$')))
        value = text.mid(1).toInt(&ok, 16);
    return ok ? value : defaultValue;
}

double IniFile::readFloat(const QString &section, const QString &key, double defaultValue) const
{
    QString text = readString(section, key).trimmed();
    // A decimal comma is accepted, so "3,5" reads as 3.5. "1,234.5" becomes "1.234.5", which is no
    // number and gives the default.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    const QString text = readString(section, key).trimmed().toLower();
    if (text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes") ||
        text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("0") || text == QLatin1String("false") || text == QLatin1String("no") ||
        text == QLatin1String("off"))
        return false;
    // Other whole numbers count too: "2" and "-1" are true, "00" is false.
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n != 0 : defaultValue;
}

// Changes memory only; the callers save. An existing key keeps its place and spelling, and a new
// one goes to the end of its section.
void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    Section &s = sectionFor(section);
    for (auto &e : s.entries) {
        if (sameName(e.key, key)) {
            e.value = value;
            return;
        }
    }
    s.entries.append({key, value});
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // The value is in memory before the save, so later reads return it even when this returns
    // false.
    setValue(section, key, oneLine(value));
    return save();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    // Fifteen significant digits keep 0.1 as "0.1" rather than a long binary expansion, and the
    // decimal sign is a point in any locale.
    return writeString(section, key, QString::number(value, 'g', 15));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::writeValues(const QString &section, const QList<QPair<QString, QString>> &values)
{
    // The values are all set before the single save, so the file on disk never holds only some of
    // them.
    for (const auto &[key, value] : values)
        setValue(section, key, oneLine(value));
    return save();
}

// Deleting a key that does not exist counts as success and leaves the file alone. A section that
// loses its last entry stays, as an empty header.
bool IniFile::deleteKey(const QString &section, const QString &key)
{
    for (auto &s : m_sections) {
        if (!sameName(s.name, section))
            continue;
        for (int i = 0; i < s.entries.size(); ++i) {
            if (sameName(s.entries[i].key, key)) {
                s.entries.removeAt(i);
                // Returning at once matters, because removeAt has shifted the entries behind i.
                return save();
            }
        }
    }
    return true;
}

bool IniFile::eraseSection(const QString &section)
{
    for (int i = 0; i < m_sections.size(); ++i) {
        if (sameName(m_sections[i].name, section)) {
            m_sections.removeAt(i);
            return save();
        }
    }
    return true;
}

bool IniFile::save()
{
    // Cleared first, so that lastError() speaks of this save and not of an earlier one.
    m_error.clear();
    QString text;
    for (const auto &s : m_sections) {
        text += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
        for (const auto &e : s.entries)
            text += e.key + QLatin1Char('=') + e.value + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the real one only in commit(); a return
    // before that leaves the old file as it was.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    // The rights are narrowed before the contents are written, so the text is not first put into a
    // file with wider rights.
    if (m_private)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(cp1251::encode(text));
    // commit() also fails when an earlier write failed, which is why the result of write() needs
    // no test of its own.
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}
