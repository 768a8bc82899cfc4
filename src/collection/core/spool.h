#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace collection {

// Lines received while the database could not be reached, kept in a file of the
// program folder until they are stored. Each line is on disk (flushed and synced)
// before append returns, so a line counts as received only once it is safe. Every
// line keeps the time it was received: a line replayed later is read as of that day
// (a date printed without a year takes the year of receipt, not of the replay).
class Spool {
public:
    struct Entry {
        QString line;
        QDateTime received; // invalid for a line written without its time (older spool files)
    };

    explicit Spool(QString path);

    const QString &path() const { return m_path; }
    // False (with error) when the line could not be written.
    bool append(const QString &line, const QDateTime &received, QString *error = nullptr);
    bool isEmpty() const;
    // The waiting lines in arrival order.
    QList<Entry> entries() const;
    QStringList lines() const;
    // Keeps only the lines from index on (the earlier ones were handled); removes the file when none is left.
    bool dropFirst(int count, QString *error = nullptr);

private:
    QList<QByteArray> records() const;

    QString m_path;
};

} // namespace collection
