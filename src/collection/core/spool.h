#pragma once

#include <QString>
#include <QStringList>

// Lines received while the database could not be reached, kept in a file of the
// program folder until they are stored. Each line is on disk (flushed and synced)
// before append returns, so a line counts as received only once it is safe.
class Spool {
public:
    explicit Spool(QString path);

    const QString &path() const { return m_path; }
    // False (with error) when the line could not be written.
    bool append(const QString &line, QString *error = nullptr);
    bool isEmpty() const;
    // The waiting lines in arrival order.
    QStringList lines() const;
    // Keeps only the lines from index on (the earlier ones were handled); removes the file when none is left.
    bool dropFirst(int count, QString *error = nullptr);

private:
    QString m_path;
};
