#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A settings file of plain `key=value` lines under `[section]` headers, as
// written by hand or by earlier versions of the programs. Section and key names
// are case-insensitive; values are trimmed. Files are read as UTF-8 when they
// are valid UTF-8, else as code page 1251, and written in code page 1251 with CR LF.
//
// Every write is saved at once (atomically), so a crash never leaves a half
// written file. A file created with `privateFile` true is readable by its owner
// only (it holds the database password).
class IniFile {
public:
    explicit IniFile(QString path, bool privateFile = false);

    const QString &path() const { return m_path; }
    // Empty when the last load or save worked.
    const QString &lastError() const { return m_error; }

    // Re-reads the file; a missing file is an empty one. False when it exists but cannot be read.
    bool reload();

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // Whole numbers; a value that is not one gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    double readFloat(const QString &section, const QString &key, double defaultValue) const;
    // 1/0, true/false, yes/no, on/off (any case); anything else gives the default.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    // Each write saves the file; false (with lastError) when saving failed.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeFloat(const QString &section, const QString &key, double value);
    // Written as 1 or 0.
    bool writeBool(const QString &section, const QString &key, bool value);
    // Writes several values with one save.
    bool writeValues(const QString &section, const QList<QPair<QString, QString>> &values);

    bool deleteKey(const QString &section, const QString &key);
    bool eraseSection(const QString &section);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };

    const Section *findSection(const QString &name) const;
    Section &sectionFor(const QString &name);
    void setValue(const QString &section, const QString &key, const QString &value);
    bool save();

    QString m_path;
    bool m_private;
    QString m_error;
    QList<Section> m_sections;
};
