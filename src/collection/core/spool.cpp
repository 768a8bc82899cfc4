#include "collection/core/spool.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <limits>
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

namespace {

constexpr QFileDevice::Permissions kSpoolMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;

// Straight to the descriptor: a write cut short by a filling disk then tells its cause
// (errno ENOSPC, "No space left on device"), which the buffered file loses.
bool writeSynced(QFile &file, const QByteArray &bytes)
{
    const int fd = file.handle();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return ::fsync(fd) == 0;
}

} // namespace

Spool::Spool(QString path) : m_path(std::move(path)), m_writer(writeSynced) {}

void Spool::setWriter(Writer writer)
{
    m_writer = writer ? std::move(writer) : Writer(writeSynced);
}

namespace {

constexpr qint64 kCopyBlock = 64 * 1024;

// The next record of the file with its line end, or empty at the end of the file.
QByteArray readRecord(QFile &file)
{
    return file.readLine();
}

// A record without its line end; empty for a blank line.
QByteArray recordText(QByteArray raw)
{
    if (raw.endsWith('\n'))
        raw.chop(1);
    return raw;
}

} // namespace

bool Spool::append(const QString &line, const QDateTime &received, QString *error)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, kSpoolMode)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    const QByteArray bytes = encodeEntry(line, received);
    errno = 0;
    const bool ok = m_writer(file, bytes);
    const int cause = errno;
    if (!ok) {
        if (error)
            *error = file.error() != QFileDevice::NoError ? file.errorString()
                     : cause != 0                         ? QString::fromLocal8Bit(std::strerror(cause))
                                  : QStringLiteral("запись в файл не удалась");
        // A part of the entry that did reach the disk goes again: the next entry starts on a line of its own.
        file.close();
        if (QFile::resize(m_path, size) && size == 0)
            QFile::remove(m_path);
        return false;
    }
    file.close();
    return true;
}

qint64 Spool::position() const
{
    // The position file holds the offset and the last handled record: an offset counts only
    // where that very record ends there, so a position left over from another spool file
    // (removed or replaced meanwhile) never skips a line.
    QFile posFile(positionPath());
    if (!posFile.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = posFile.readAll().split('\n');
    if (parts.size() < 2)
        return 0;
    bool ok = false;
    const qint64 offset = parts[0].trimmed().toLongLong(&ok);
    const QByteArray last = QByteArray::fromHex(parts[1].trimmed());
    if (!ok || offset <= 0 || last.isEmpty() || last.size() > offset)
        return 0;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || offset > file.size() || !file.seek(offset - last.size()) ||
        file.read(last.size()) != last)
        return 0;
    return offset;
}

bool Spool::setPosition(qint64 offset, const QByteArray &lastRecord, QString *error)
{
    QSaveFile file(positionPath());
    if (file.open(QIODevice::WriteOnly) && file.setPermissions(kSpoolMode)) {
        file.write(QByteArray::number(offset) + '\n' + lastRecord.toHex() + '\n');
        if (file.commit())
            return true;
    }
    if (error)
        *error = file.errorString();
    return false;
}

bool Spool::removeAll(QString *error)
{
    // The position goes first: a spool left without it is read from its first line, which
    // at worst stores lines again (told apart as duplicates) and never skips one.
    for (const QString &path : {positionPath(), m_path}) {
        QFile file(path);
        if (file.exists() && !file.remove()) {
            if (error)
                *error = path + QStringLiteral(": ") + file.errorString();
            return false;
        }
    }
    return true;
}

bool Spool::isEmpty() const
{
    const QFileInfo info(m_path);
    return !info.exists() || info.size() == 0 || position() >= info.size();
}

qint64 Spool::waitingCount() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(position()))
        return 0;
    qint64 count = 0;
    for (QByteArray raw = readRecord(file); !raw.isEmpty(); raw = readRecord(file))
        if (!recordText(raw).isEmpty())
            ++count;
    return count;
}

QList<Spool::Entry> Spool::next(int max) const
{
    QList<Entry> out;
    QFile file(m_path);
    if (max <= 0 || !file.open(QIODevice::ReadOnly) || !file.seek(position()))
        return out;
    while (out.size() < max) {
        const QByteArray raw = readRecord(file);
        if (raw.isEmpty())
            break;
        const QByteArray text = recordText(raw);
        if (!text.isEmpty())
            out << decodeEntry(text);
    }
    return out;
}

QList<Spool::Entry> Spool::entries() const
{
    return next(std::numeric_limits<int>::max());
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
    QFile file(m_path);
    if (!file.exists())
        return removeAll(error);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(position())) {
        if (error)
            *error = file.errorString();
        return false;
    }
    qint64 offset = file.pos();
    QByteArray last;
    for (int dropped = 0; dropped < count;) {
        const QByteArray raw = readRecord(file);
        if (raw.isEmpty())
            break;
        offset += raw.size();
        if (!recordText(raw).isEmpty()) {
            last = raw;
            ++dropped;
        }
    }
    // Blank lines after the dropped ones wait for nothing.
    bool rest = false;
    for (QByteArray raw = readRecord(file); !raw.isEmpty() && !rest; raw = readRecord(file))
        rest = !recordText(raw).isEmpty();
    file.close();
    if (!rest)
        return removeAll(error);
    if (last.isEmpty())
        return true;
    if (!setPosition(offset, last, error))
        return false;
    // Read back: a position that does not hold would hand out the same lines again.
    if (position() != offset) {
        if (error)
            *error = positionPath() + QStringLiteral(": место чтения очереди не сохранилось");
        return false;
    }
    return true;
}

bool Spool::compact(QString *error)
{
    const qint64 offset = position();
    if (offset == 0)
        return true;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (offset < file.size() - offset)
        return true;
    // The waiting lines, a block at a time, into a new file that replaces the spool at once.
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(kSpoolMode)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    const qint64 waiting = file.size() - offset;
    qint64 copied = 0;
    for (QByteArray block = file.read(kCopyBlock); !block.isEmpty(); block = file.read(kCopyBlock)) {
        if (out.write(block) != block.size())
            break;
        copied += block.size();
    }
    file.close();
    if (copied != waiting) {
        // A short read or write: the spool stays as it is, with its position.
        out.cancelWriting();
        if (error)
            *error = out.error() != QFileDevice::NoError ? out.errorString() : file.errorString();
        return false;
    }
    // The position goes before the old file: should anything fail from here on, the spool
    // is read from its first line again and nothing waiting is skipped.
    QFile posFile(positionPath());
    if (posFile.exists() && !posFile.remove()) {
        out.cancelWriting();
        if (error)
            *error = positionPath() + QStringLiteral(": ") + posFile.errorString();
        return false;
    }
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace collection
