#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QFile;

namespace collection {

// Lines received while the database could not be reached, kept in a file of the
// program folder until they are stored. Each line is on disk (flushed and synced)
// before append returns, so a line counts as received only once it is safe. Every
// line keeps the time it was received: a line replayed later is read as of that day
// (a date printed without a year takes the year of receipt, not of the replay).
//
// The lines are written back a chunk at a time: the lines handled so far are passed over
// by a read position kept in a small file beside the spool ("smdr.spool.pos"), moved on
// after each chunk, so that a long spool is never read whole. The position only ever
// follows lines already stored: after a crash or a lost database the lines since the last
// move are stored again, and the unique key of the calls tells them apart as duplicates.
// A spool without its position (older versions, or a position that does not fit the
// file) is read from its first line.
class Spool {
public:
    struct Entry {
        QString line;
        QDateTime received; // invalid for a line written without its time (older spool files)
    };

    explicit Spool(QString path);

    const QString &path() const { return m_path; }
    // The file of the read position.
    QString positionPath() const { return m_path + QStringLiteral(".pos"); }
    // False (with error) when the line could not be written. The spool file and its position
    // are created readable by the owner and the group only (0640: they hold dialled numbers).
    bool append(const QString &line, const QDateTime &received, QString *error = nullptr);
    // True when no line waits.
    bool isEmpty() const;
    // The number of waiting lines (the file is read a block at a time).
    qint64 waitingCount() const;
    // Up to max waiting lines from the read position on, in arrival order.
    QList<Entry> next(int max) const;
    // All waiting lines in arrival order (for small spools: a long one is read with next).
    QList<Entry> entries() const;
    QStringList lines() const;
    // The first count waiting lines were handled: the read position moves past them and is
    // on disk before this returns. When no line is left, the file and its position are removed.
    bool dropFirst(int count, QString *error = nullptr);
    // Writes the file again without the handled lines once they take at least half of it
    // (a spool left waiting keeps no more than twice its lines on disk).
    bool compact(QString *error = nullptr);

    // Writes the bytes of one entry at the end of the open spool file, on disk before it
    // returns; false when they are not all there. Tests put one in that refuses, as a full
    // disk or a file system gone read-only does.
    using Writer = std::function<bool(QFile &file, const QByteArray &bytes)>;
    void setWriter(Writer writer);

private:
    // The byte offset of the first waiting line: 0 without a position that fits the file.
    qint64 position() const;
    bool setPosition(qint64 offset, const QByteArray &lastRecord, QString *error);
    bool removeAll(QString *error);

    QString m_path;
    Writer m_writer;
};

} // namespace collection
