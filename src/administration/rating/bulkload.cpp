#include "administration/rating/bulkload.h"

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
        const QByteArray text = values[i].toUtf8();
        for (const char c : text) {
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

// The thread that owns the second connection and runs the loads one file at a time.
class BulkLoader::Worker {
public:
    Worker(const ConnectionSettings &settings, LogFile log, QString emptyLoad)
        : m_settings(settings), m_log(std::move(log)), m_probe(std::move(emptyLoad))
    {
        m_thread = std::thread([this] { run(); });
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

    // The start's outcome: empty when the connection and the empty load worked.
    QString started()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_ready; });
        return m_error;
    }
    // Waits until the file in hand is stored; returns the error of a failed load.
    QString waitIdle()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_job.isEmpty(); });
        return m_error;
    }
    void hand(QString sql, int rows)
    {
        {
            std::lock_guard lock(m_mutex);
            m_job = std::move(sql);
            m_jobRows = rows;
        }
        m_wake.notify_all();
    }
    qint64 stored()
    {
        std::lock_guard lock(m_mutex);
        return m_stored;
    }

private:
    void run()
    {
        // The connection belongs to this thread: made, used and closed here.
        // The trial load's failure is the caller's to report; the loads' failures are logged as any statement's.
        Database db;
        QString error;
        if (!db.connect(m_settings, &error)) {
            error = QStringLiteral("Ошибка № 129 ") + error;
        } else {
            try {
                db.ExecSql(m_probe);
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
            QString sql;
            int rows = 0;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_quit || !m_job.isEmpty(); });
                if (m_job.isEmpty())
                    return;
                sql = m_job;
                rows = m_jobRows;
            }
            QString failure;
            try {
                db.ExecSql(sql);
            } catch (const std::exception &e) {
                failure = ErrorText(e);
            }
            {
                std::lock_guard lock(m_mutex);
                m_job.clear();
                if (failure.isEmpty())
                    m_stored += rows;
                else if (m_error.isEmpty())
                    m_error = failure;
            }
            m_wake.notify_all();
        }
    }

    ConnectionSettings m_settings;
    LogFile m_log;
    QString m_probe;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ready = false, m_quit = false;
    QString m_error; // the first failure
    QString m_job;   // the statement in hand; empty when idle
    int m_jobRows = 0;
    qint64 m_stored = 0;
    std::thread m_thread;
};

BulkLoader::BulkLoader(Database &db, QString table, QStringList columns)
    : m_db(db), m_table(std::move(table)), m_columns(std::move(columns))
{
}

BulkLoader::~BulkLoader()
{
    m_worker.reset();
    for (const QString &path : {m_filePath, m_emptyPath})
        if (!path.isEmpty())
            QFile::remove(path);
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

bool BulkLoader::start(QString *error)
{
    m_filePath = newTemporaryFile();
    m_emptyPath = newTemporaryFile();
    if (m_filePath.isEmpty() || m_emptyPath.isEmpty()) {
        if (error)
            *error = QStringLiteral("Не удалось создать временный файл в ") + QDir::tempPath();
        return false;
    }
    ConnectionSettings settings = m_db.settings();
    settings.database = m_db.databaseName();
    m_worker = std::make_unique<Worker>(settings, m_db.log(), LoadDataSql(m_emptyPath, m_table, m_columns));
    const QString failure = m_worker->started();
    if (failure.isEmpty())
        return true;
    m_worker.reset();
    if (error)
        *error = failure;
    return false;
}

QByteArray &BulkLoader::rows()
{
    return m_rows;
}

bool BulkLoader::rowAdded()
{
    return ++m_count >= kRowsPerFile;
}

void BulkLoader::waitForWorker()
{
    const QString failure = m_worker->waitIdle();
    if (!failure.isEmpty())
        throw AppError(failure);
}

void BulkLoader::send()
{
    if (!m_worker)
        throw AppError(QStringLiteral("Ошибка № 129 загрузка строк не начата"));
    waitForWorker();
    if (m_count == 0)
        return;
    QFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(m_rows) != m_rows.size() || !file.flush())
        throw AppError(QStringLiteral("Не удалось записать временный файл ") + m_filePath + QStringLiteral(": ") +
                           file.errorString(),
                       ErrorKind::FileIo);
    file.close();
    m_worker->hand(LoadDataSql(m_filePath, m_table, m_columns), m_count);
    m_rows.clear();
    m_count = 0;
}

void BulkLoader::finish()
{
    send();
    waitForWorker();
}

qint64 BulkLoader::stored() const
{
    return m_worker ? m_worker->stored() : 0;
}

} // namespace rating
