#include "collection/core/spool.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

namespace collection {

namespace {

// One line per entry, UTF-8; backslash, CR and LF escaped. An entry with its time of
// receipt starts with a backslash, "@", the time (UTC, ISO 8601) and a blank; the
// escaping never puts "@" after a backslash, so entries without a time (written by
// earlier versions) are told apart.
const QByteArray kTimeMark = QByteArrayLiteral("\\@");

QByteArray encodeLine(const QString &line)
{
    QString t;
    t.reserve(line.size());
    for (QChar c : line) {
        if (c == QLatin1Char('\\'))
            t += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            t += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            t += QLatin1String("\\r");
        else
            t += c;
    }
    return t.toUtf8();
}

QString decodeLine(const QByteArray &bytes)
{
    const QString t = QString::fromUtf8(bytes);
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('\\') && i + 1 < t.size()) {
            const QChar n = t[++i];
            out += n == QLatin1Char('n') ? QChar(u'\n') : n == QLatin1Char('r') ? QChar(u'\r') : n;
        } else {
            out += t[i];
        }
    }
    return out;
}

QByteArray encodeEntry(const QString &line, const QDateTime &received)
{
    QByteArray bytes;
    if (received.isValid())
        bytes = kTimeMark + received.toUTC().toString(Qt::ISODateWithMs).toLatin1() + ' ';
    return bytes + encodeLine(line) + '\n';
}

Spool::Entry decodeEntry(const QByteArray &record)
{
    Spool::Entry entry;
    QByteArray text = record;
    if (record.startsWith(kTimeMark)) {
        const qsizetype blank = record.indexOf(' ');
        if (blank > 0) {
            entry.received = QDateTime::fromString(QString::fromLatin1(record.mid(2, blank - 2)), Qt::ISODateWithMs);
            text = record.mid(blank + 1);
        }
    }
    entry.line = decodeLine(text);
    return entry;
}

} // namespace

Spool::Spool(QString path) : m_path(std::move(path)) {}

bool Spool::append(const QString &line, const QDateTime &received, QString *error)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = encodeEntry(line, received);
    const bool ok = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    if (!ok && error)
        *error = file.errorString();
    file.close();
    return ok;
}

bool Spool::isEmpty() const
{
    const QFileInfo info(m_path);
    return !info.exists() || info.size() == 0;
}

QList<QByteArray> Spool::records() const
{
    QFile file(m_path);
    QList<QByteArray> out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QList<QByteArray> parts = file.readAll().split('\n');
    for (const QByteArray &p : parts)
        if (!p.isEmpty())
            out << p;
    return out;
}

QList<Spool::Entry> Spool::entries() const
{
    QList<Entry> out;
    for (const QByteArray &record : records())
        out << decodeEntry(record);
    return out;
}

QStringList Spool::lines() const
{
    QStringList out;
    for (const Entry &e : entries())
        out << e.line;
    return out;
}

bool Spool::dropFirst(int count, QString *error)
{
    // The records that stay are written back as they are, time and all.
    const QList<QByteArray> all = records();
    if (count >= all.size())
        return QFile::remove(m_path) || !QFileInfo::exists(m_path);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    for (int i = count; i < all.size(); ++i)
        file.write(all[i] + '\n');
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace collection
