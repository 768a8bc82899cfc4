#include "administration/rating/core/bulkload.h"

#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/sqltext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace rating {

namespace {

// A file of about 4 MB: large enough that a load's fixed cost does not count, small
// enough that the caller's next rows are ready when the server is done.
constexpr int kRowsPerFile = 20000;

} // namespace

QString LoadDataSql(const QString &path, const QString &table, const QStringList &columns)
{
    return QStringLiteral("load data local infile ") + SqlQuote(path) + QStringLiteral(" into table ") +
           SqlIdentifier(table) + QStringLiteral(" character set utf8mb4 (") + columns.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

void AppendLoadDataRow(QByteArray &rows, const QString *values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            rows += '\t';
        const QString &value = values[i];
        // Most values are plain ASCII without a character to escape: written as they are,
        // without a UTF-8 copy of their own.
        const char16_t *text = reinterpret_cast<const char16_t *>(value.constData());
        const qsizetype size = value.size();
        bool plain = true;
        for (qsizetype k = 0; k < size && plain; ++k) {
            const char16_t c = text[k];
            plain = c < 0x80 && c != u'\\' && c != u'\t' && c != u'\n' && c != u'\r' && c != 0;
        }
        if (plain) {
            const qsizetype at = rows.size();
            rows.resize(at + size);
            char *out = rows.data() + at;
            for (qsizetype k = 0; k < size; ++k)
                out[k] = char(text[k]);
            continue;
        }
        const QByteArray utf8 = value.toUtf8();
        for (const char c : utf8) {
            switch (c) {
            case '\\':
                rows += "\\\\";
                break;
            case '\t':
                rows += "\\t";
                break;
            case '\n':
                rows += "\\n";
                break;
            case '\r':
                rows += "\\r";
                break;
            case '\0':
                rows += "\\0";
                break;
            default:
                rows += c;
            }
        }
    }
    rows += '\n';
}

// The thread that owns the second connection and runs the batches one at a time.
class BackgroundConnection::Worker {
public:
    Worker(const ConnectionSettings &settings, LogFile log, QStringList setup)
        : m_settings(settings), m_log(std::move(log)), m_setup(std::move(setup))
    {
        m_thread = std::thread([this] { loop(); });
    }
    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // The start's outcome: empty when the connection and the setup worked.
    QString started()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_ready; });
        return m_error;
    }
    // Waits until the batch in hand is done; returns the first failure.
    QString waitIdle()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_busy; });
        return m_error;
    }
    void hand(QStringList statements, qint64 rows)
    {
        {
            std::lock_guard lock(m_mutex);
            m_batch = std::move(statements);
            m_batchRows = rows;
            m_busy = true;
        }
        m_wake.notify_all();
    }
    qint64 done()
    {
        std::lock_guard lock(m_mutex);
        return m_done;
    }

private:
    void loop()
    {
        // The connection belongs to this thread: made, used and closed here. The setup's
        // failure is the caller's to report; later failures are logged as any statement's.
        Database db;
        QString error;
        if (!db.connect(m_settings, &error)) {
            error = QStringLiteral("Ошибка № 129 ") + error;
        } else {
            try {
                for (const QString &sql : m_setup)
                    db.ExecSql(sql);
            } catch (const std::exception &e) {
                error = ErrorText(e);
            }
        }
        db.setLog(m_log);
        {
            std::lock_guard lock(m_mutex);
            m_ready = true;
            m_error = error;
        }
        m_wake.notify_all();
        if (!error.isEmpty())
            return;
        for (;;) {
            QStringList batch;
            qint64 rows = 0;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_quit || m_busy; });
                if (!m_busy)
                    return;
                batch = std::move(m_batch);
                rows = m_batchRows;
            }
            QString failure;
            try {
                for (const QString &sql : batch)
                    db.ExecSql(sql);
            } catch (const std::exception &e) {
                failure = ErrorText(e);
            }
            {
                std::lock_guard lock(m_mutex);
                m_busy = false;
                if (failure.isEmpty())
                    m_done += rows;
                else if (m_error.isEmpty())
                    m_error = failure;
            }
            m_wake.notify_all();
        }
    }

    ConnectionSettings m_settings;
    LogFile m_log;
    QStringList m_setup;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ready = false, m_quit = false, m_busy = false;
    QString m_error; // the first failure
    QStringList m_batch;
    qint64 m_batchRows = 0;
    qint64 m_done = 0;
    std::thread m_thread;
};

BackgroundConnection::BackgroundConnection(Database &db) : m_db(db) {}

BackgroundConnection::~BackgroundConnection() = default;

bool BackgroundConnection::start(const QStringList &setup, QString *error)
{
    ConnectionSettings settings = m_db.settings();
    settings.database = m_db.databaseName();
    m_worker = std::make_unique<Worker>(settings, m_db.log(), setup);
    const QString failure = m_worker->started();
    if (failure.isEmpty())
        return true;
    m_worker.reset();
    if (error)
        *error = failure;
    return false;
}

void BackgroundConnection::wait()
{
    if (!m_worker)
        throw AppError(QStringLiteral("Ошибка № 129 второе соединение с базой данных не установлено"));
    const QString failure = m_worker->waitIdle();
    if (!failure.isEmpty())
        throw AppError(failure);
}

void BackgroundConnection::run(QStringList statements, qint64 rows)
{
    wait();
    m_worker->hand(std::move(statements), rows);
}

qint64 BackgroundConnection::done() const
{
    return m_worker ? m_worker->done() : 0;
}

namespace {

// A new empty file of the temporary folder, kept after the object ends; its path or empty.
QString newTemporaryFile()
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/pbx-load-XXXXXX.txt"));
    file.setAutoRemove(false);
    return file.open() ? file.fileName() : QString();
}

} // namespace

BulkLoader::BulkLoader(Database &db, QString table, QStringList columns)
    : m_table(std::move(table)), m_columns(std::move(columns)), m_connection(db)
{
}

BulkLoader::~BulkLoader()
{
    try {
        if (m_started)
            m_connection.wait();
    } catch (...) {
        // already logged where it failed, and raised to the caller before
    }
    for (const QString &path : {m_filePath, m_emptyPath})
        if (!path.isEmpty())
            QFile::remove(path);
}

bool BulkLoader::start(QString *error)
{
    m_filePath = newTemporaryFile();
    m_emptyPath = newTemporaryFile();
    if (m_filePath.isEmpty() || m_emptyPath.isEmpty()) {
        if (error)
            *error = QStringLiteral("Не удалось создать временный файл в ") + QDir::tempPath();
        return false;
    }
    m_started = m_connection.start({LoadDataSql(m_emptyPath, m_table, m_columns)}, error);
    return m_started;
}

QByteArray &BulkLoader::rows()
{
    return m_rows;
}

bool BulkLoader::rowAdded()
{
    return ++m_count >= kRowsPerFile;
}

void BulkLoader::send()
{
    // Nothing gathered: the file in hand goes on loading while the caller reads on (a
    // wait here would make every read wait for the load before it). A loader that never
    // started gets its error from the wait.
    if (m_count == 0 && m_started)
        return;
    m_connection.wait();
    QFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(m_rows) != m_rows.size() || !file.flush())
        throw AppError(QStringLiteral("Не удалось записать временный файл ") + m_filePath + QStringLiteral(": ") +
                           file.errorString(),
                       ErrorKind::FileIo);
    file.close();
    m_connection.run({LoadDataSql(m_filePath, m_table, m_columns)}, m_count);
    m_rows.resize(0); // keeps its memory for the next file
    m_count = 0;
}

void BulkLoader::finish()
{
    send();
    m_connection.wait();
}

qint64 BulkLoader::stored() const
{
    return m_connection.done();
}

} // namespace rating
