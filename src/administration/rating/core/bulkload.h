#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class Database;

namespace rating {

// "load data local infile PATH into table TABLE character set utf8mb4 (COLUMNS)": the
// file in the statement's default layout (fields separated by tabs, rows ended by line
// feeds, backslash escapes).
QString LoadDataSql(const QString &path, const QString &table, const QStringList &columns);

// Appends one row of values in that layout to rows, as UTF-8: a backslash, tab, line
// feed, carriage return or NUL in a value is escaped, so any text comes back as it was.
void AppendLoadDataRow(QByteArray &rows, const QString *values, int count);

// A second connection to db's database (the same account), in a thread of its own,
// that runs batches of statements in order, one batch at a time, while the caller
// prepares the next batch. Temporary tables its statements make are its own.
class BackgroundConnection {
public:
    explicit BackgroundConnection(Database &db);
    ~BackgroundConnection(); // finishes the batch in hand, then closes the connection
    BackgroundConnection(const BackgroundConnection &) = delete;
    BackgroundConnection &operator=(const BackgroundConnection &) = delete;

    // Connects and runs setup there; false with the reason when either fails (nothing
    // is logged: the caller decides what to do instead).
    bool start(const QStringList &setup, QString *error = nullptr);
    // Hands statements over once the batch in hand is done; rows counts toward done()
    // when all of them succeed.
    void run(QStringList statements, qint64 rows = 0);
    // Waits until the batch in hand is done. A failed statement (logged to db's log as
    // any statement's failure; the rest of its batch is skipped) is raised as AppError
    // here, by run() and by every later wait.
    void wait();
    // Rows of the batches done.
    qint64 done() const;

private:
    class Worker;
    Database &m_db;
    std::unique_ptr<Worker> m_worker;
};

// Rows of one table sent to the server by LOAD DATA LOCAL INFILE from a temporary file
// on a background connection: while the server stores one file, the caller gathers the
// next rows. A server that refuses LOAD DATA LOCAL (local_infile switched off) or a
// second connection that cannot be made leaves the loader unusable: start() says so and
// the caller writes its rows with INSERT statements instead.
class BulkLoader {
public:
    BulkLoader(Database &db, QString table, QStringList columns);
    ~BulkLoader(); // waits for the file in hand, removes the files
    BulkLoader(const BulkLoader &) = delete;
    BulkLoader &operator=(const BulkLoader &) = delete;

    // Connects and tries an empty load; false (with the reason in error) when the server
    // or the client library does not allow it.
    bool start(QString *error = nullptr);
    // The row buffer the caller appends rows to (AppendLoadDataRow); rowAdded counts them.
    QByteArray &rows();
    // Counts a row appended to rows(); true when the buffer is large enough to send.
    bool rowAdded();
    // Hands the rows gathered so far over (after the previous file is stored); with no
    // rows gathered it returns at once, the file in hand still loading. Raises AppError
    // (logged to db's log as a failed statement) when a load failed.
    void send();
    // Sends what is left and waits until everything is stored; the same errors as send().
    void finish();
    // Rows stored so far.
    qint64 stored() const;

private:
    QString m_table;
    QStringList m_columns;
    QString m_filePath, m_emptyPath; // the file handed to the server; the start's empty one
    QByteArray m_rows;
    int m_count = 0;
    BackgroundConnection m_connection;
    bool m_started = false;
};

} // namespace rating
