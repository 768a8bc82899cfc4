#include "administration/archive/core/callarchive.h"

#include "administration/archive/core/sqldump.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/inifile.h"
#include "shared/core/sqltext.h"
#include "shared/core/sysutils.h"
#include "shared/core/textutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace archive {

namespace {

const QString kSection = QStringLiteral("ARC");
const QString kPathKey = QStringLiteral("PathToArc");

// Shares of the gauge: the table facts, the dump compressed into the ZIP file, the rest of it.
constexpr int kFactsDone = 5;
constexpr int kDumpDone = 95;
// The most archives of one minute: the name after it is refused.
constexpr int kMaxNumbered = 999;
// What an entry unpacked from the archive gets: a regular file of its owner's only (the
// copy holds the users' password hashes).
constexpr zip_uint32_t kEntryAttributes = zip_uint32_t(S_IFREG | S_IRUSR | S_IWUSR) << 16;

QString optionValue(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += c;
        }
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

[[noreturn]] void fail(const QString &cause)
{
    throw AppError(cause, ErrorKind::Other);
}

qint64 estimatedDumpBytes(Database &db)
{
    return db.SelectInt(QStringLiteral("select coalesce(sum(data_length),0) from information_schema.tables where "
                                       "table_schema=database()"));
}

void stopWhenCancelled(const JobHooks &hooks)
{
    if (hooks.isCancelled())
        fail(QStringLiteral("Архивация прервана"));
}

// The copy's text on its way from the thread that reads the database into the ZIP file,
// compressed meanwhile by several threads as one deflate stream at level 9: each piece
// (about 1 MB, a statement of the copy) is deflated by one of the workers with the end
// of the piece before it as its dictionary and ends on a byte boundary (a sync flush),
// so that the pieces joined in order, and an empty last block after them, are the same
// stream one deflate would give, compressed as well within a fraction of a percent.
// libzip stores that stream as the entry's data as it is, with the CRC and size counted
// here. At most a few pieces wait, so that memory stays bounded whichever side is the
// faster. Either side can end the transfer: the reader when it fails or is cancelled (the
// ZIP file then fails with its text), libzip when the file cannot be written (the reader
// then stops).
class DeflatePipeline {
public:
    explicit DeflatePipeline(int workers) : m_capacity(std::size_t(2 * workers + 2))
    {
        for (int i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { work(); });
    }
    ~DeflatePipeline()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
            m_changed.notify_all();
        }
        for (std::thread &t : m_workers)
            t.join();
    }
    DeflatePipeline(const DeflatePipeline &) = delete;
    DeflatePipeline &operator=(const DeflatePipeline &) = delete;

    // The reading side: the next piece of the copy. False when the ZIP file has stopped
    // taking data: nothing more is wanted.
    bool push(QByteArray piece)
    {
        m_crc = crc32_z(m_crc, reinterpret_cast<const Bytef *>(piece.constData()), std::size_t(piece.size()));
        m_size += quint64(piece.size());
        auto block = std::make_shared<Block>();
        block->dictionary = m_lastTail;
        m_lastTail = piece.right(kWindow);
        block->input = std::move(piece);
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_blocks.size() < m_capacity || m_consumerGone; });
        if (m_consumerGone)
            return false;
        m_blocks.push_back(std::move(block));
        m_changed.notify_all();
        return true;
    }
    // The whole copy is pushed: the stream ends with an empty final block.
    void finish()
    {
        auto block = std::make_shared<Block>();
        block->taken = true; // no worker's: it is ready as it is
        block->done = true;
        block->output = QByteArray("\x03\x00", 2);
        std::lock_guard lock(m_mutex);
        m_blocks.push_back(std::move(block));
        m_finished = true;
        m_changed.notify_all();
    }
    void fail(const QString &error)
    {
        std::lock_guard lock(m_mutex);
        if (m_error.isEmpty())
            m_error = error;
        m_failed = true;
        m_changed.notify_all();
    }

    // libzip's side: the next compressed bytes in order, empty at the end; false when the
    // reading failed.
    bool pop(QByteArray &bytes)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] {
            return m_failed || (!m_blocks.empty() && m_blocks.front()->done) || (m_blocks.empty() && m_finished);
        });
        if (m_failed)
            return false;
        if (m_blocks.empty()) {
            bytes.clear();
            m_ended = true;
            return true;
        }
        bytes = std::move(m_blocks.front()->output);
        m_blocks.pop_front();
        m_changed.notify_all();
        return true;
    }
    void stopReading()
    {
        std::lock_guard lock(m_mutex);
        m_consumerGone = true;
        m_changed.notify_all();
    }
    bool failed() const
    {
        std::lock_guard lock(m_mutex);
        return m_failed;
    }
    QString error() const
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }
    // Known once libzip has read the end.
    bool ended() const
    {
        std::lock_guard lock(m_mutex);
        return m_ended;
    }
    quint32 crc() const { return quint32(m_crc); }
    quint64 size() const { return m_size; }

private:
    static constexpr qsizetype kWindow = 32768; // deflate's window: the dictionary a piece gets

    struct Block {
        QByteArray dictionary;
        QByteArray input;
        QByteArray output;
        bool taken = false;
        bool done = false;
    };

    static QByteArray deflatePiece(const Block &block)
    {
        z_stream z{};
        if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
            return {}; // null: the pipeline fails
        if (!block.dictionary.isEmpty())
            deflateSetDictionary(&z, reinterpret_cast<const Bytef *>(block.dictionary.constData()),
                                 uInt(block.dictionary.size()));
        QByteArray out(qsizetype(deflateBound(&z, uLong(block.input.size())) + 64), Qt::Uninitialized);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.input.constData()));
        z.avail_in = uInt(block.input.size());
        int rc = Z_OK;
        do {
            if (z.total_out >= uLong(out.size()))
                out.resize(out.size() * 2);
            z.next_out = reinterpret_cast<Bytef *>(out.data()) + z.total_out;
            z.avail_out = uInt(out.size() - qsizetype(z.total_out));
            rc = deflate(&z, Z_SYNC_FLUSH);
        } while (rc == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
        deflateEnd(&z);
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            return {};
        out.resize(qsizetype(z.total_out));
        return out;
    }

    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            std::shared_ptr<Block> block;
            m_changed.wait(lock, [&] {
                if (m_closing)
                    return true;
                for (const auto &b : m_blocks) {
                    if (!b->taken) {
                        block = b;
                        return true;
                    }
                }
                return false;
            });
            if (!block)
                return;
            block->taken = true;
            lock.unlock();
            QByteArray output = deflatePiece(*block);
            lock.lock();
            if (output.isNull()) {
                m_failed = true;
                if (m_error.isEmpty())
                    m_error = QStringLiteral("не удалось сжать копию базы данных");
            }
            block->output = std::move(output);
            block->input.clear();
            block->dictionary.clear();
            block->done = true;
            m_changed.notify_all();
        }
    }

    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Block>> m_blocks;
    std::vector<std::thread> m_workers;
    bool m_finished = false;
    bool m_failed = false;
    bool m_consumerGone = false;
    bool m_closing = false;
    bool m_ended = false;
    QString m_error;
    // The reading side's own.
    uLong m_crc = crc32_z(0, nullptr, 0);
    quint64 m_size = 0;
    QByteArray m_lastTail;
};

// Compressing threads beside the one that reads the database (mostly waiting for the
// server) and libzip's (writing): half the cores, two at least, four at most.
int deflateWorkers()
{
    return int(qBound(2u, std::thread::hardware_concurrency() / 2, 4u));
}

// The dump entry's data for libzip: the pipeline's deflate stream, stored as it is. Its
// size, CRC and compressed size are known only at the end. When the reading fails (or
// the job is cancelled) the read fails and the ZIP file is not finished.
struct DumpStream {
    DeflatePipeline *pipeline = nullptr;
    QByteArray bytes;
    qsizetype at = 0;
    bool ended = false;
    quint64 compressed = 0;
    zip_error_t zipError;

    DumpStream() { zip_error_init(&zipError); }
    ~DumpStream() { zip_error_fini(&zipError); }
    DumpStream(const DumpStream &) = delete;
    DumpStream &operator=(const DumpStream &) = delete;
};

zip_int64_t readDump(DumpStream &s, char *data, zip_uint64_t len)
{
    while (s.at >= s.bytes.size() && !s.ended) {
        if (!s.pipeline->pop(s.bytes)) {
            zip_error_set(&s.zipError, ZIP_ER_READ, 0);
            return -1;
        }
        s.at = 0;
        s.ended = s.bytes.isEmpty();
    }
    if (s.ended)
        return 0;
    const qint64 n = qMin<qint64>(qint64(len), s.bytes.size() - s.at);
    memcpy(data, s.bytes.constData() + s.at, size_t(n));
    s.at += n;
    s.compressed += quint64(n);
    return n;
}

zip_int64_t dumpSource(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto &s = *static_cast<DumpStream *>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_READ:
        return readDump(s, static_cast<char *>(data), len);
    case ZIP_SOURCE_STAT: {
        if (len < sizeof(zip_stat_t))
            return -1;
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        st->mtime = time(nullptr);
        st->valid |= ZIP_STAT_MTIME;
        // Deflated already: libzip copies the data and takes these from the stat at the end.
        st->comp_method = ZIP_CM_DEFLATE;
        st->valid |= ZIP_STAT_COMP_METHOD;
        if (s.ended) {
            st->size = s.pipeline->size();
            st->crc = s.pipeline->crc();
            st->comp_size = s.compressed;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        // What libzip's own deflate at level 9 states: deflate's version, "maximum compression".
        if (len < sizeof(zip_file_attributes_t))
            return -1;
        auto *a = static_cast<zip_file_attributes_t *>(data);
        a->valid |= ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
        a->version_needed = 20;
        a->general_purpose_bit_flags = 1 << 1;
        a->general_purpose_bit_mask = 0x0006;
        return sizeof(zip_file_attributes_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s.zipError, data, len);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    default:
        zip_error_set(&s.zipError, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

int zipCancelled(zip_t *, void *state)
{
    return static_cast<const DeflatePipeline *>(state)->failed() ? 1 : 0;
}

QString zipErrorText(zip_t *z)
{
    return QString::fromLocal8Bit(zip_strerror(z));
}

// Reads the copy from `dump` on this thread and compresses it on another one into the
// ZIP file at `path`, with the manifest and the comment.
void writeZip(const QString &path, SnapshotDump &dump, qint64 estimate, const QString &dumpName,
              const QByteArray &manifest, const QString &comment, const JobHooks &hooks)
{
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        const QString text = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
        fail(QStringLiteral("не удалось создать архив \"") + path + QStringLiteral("\": ") + text);
    }
    DeflatePipeline pipeline(deflateWorkers());
    DumpStream stream;
    stream.pipeline = &pipeline;
    auto discard = [&](const QString &what) {
        // What went wrong with reading the copy says more than libzip's read error.
        const QString error = pipeline.error();
        const QString text = error.isEmpty() ? what + QStringLiteral(": ") + zipErrorText(z) : error;
        zip_discard(z);
        fail(text);
    };
    zip_source_t *source = zip_source_function(z, dumpSource, &stream);
    if (!source)
        discard(QStringLiteral("не удалось прочитать копию базы данных"));
    const QByteArray dumpEntry = dumpName.toUtf8();
    zip_int64_t index = zip_file_add(z, dumpEntry.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        discard(QStringLiteral("не удалось добавить файл в архив"));
    }
    zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    if (zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, kEntryAttributes) < 0)
        discard(QStringLiteral("не удалось добавить файл в архив"));
    zip_source_t *facts = zip_source_buffer(z, manifest.constData(), zip_uint64_t(manifest.size()), 0);
    const QByteArray manifestEntry = ManifestEntryName().toUtf8();
    index = facts ? zip_file_add(z, manifestEntry.constData(), facts, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    if (index < 0) {
        if (facts)
            zip_source_free(facts);
        discard(QStringLiteral("не удалось добавить файл в архив"));
    }
    zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    if (zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, kEntryAttributes) < 0)
        discard(QStringLiteral("не удалось добавить файл в архив"));
    const QByteArray commentBytes = comment.toUtf8();
    if (zip_set_archive_comment(z, commentBytes.constData(),
                                zip_uint16_t(qMin<qsizetype>(commentBytes.size(), 65535))) < 0)
        discard(QStringLiteral("не удалось записать комментарий архива"));
    zip_register_cancel_callback_with_state(z, zipCancelled, nullptr, &pipeline);

    // zip_close reads the copy as it is made, writes it into a temporary file of its own
    // beside `path` (itself our temporary file) and renames that over `path` at the end.
    // libzip gives its file the mode of `path`, or the one the umask leaves: owner only.
    // It runs on a thread of its own, taking the pieces as the pipeline's workers compress
    // them while this thread reads the next ones from the database (the connection stays
    // on the thread that made it).
    const mode_t mask = ::umask(077);
    std::atomic<int> closed = 0;
    std::atomic<bool> written = false;
    std::thread compressing([&] {
        closed = zip_close(z);
        pipeline.stopReading();
        written = true;
    });
    qint64 read = 0;
    int shown = -1; // the gauge is told only when its percentage changes
    try {
        for (;;) {
            stopWhenCancelled(hooks);
            QByteArray piece = dump.next();
            if (piece.isEmpty())
                break;
            read += piece.size();
            if (!pipeline.push(std::move(piece)))
                break; // the ZIP file failed: its error follows
            const int percent =
                kFactsDone + int(qMin<qint64>(read * 95 / estimate, 95) * (kDumpDone - kFactsDone) / 100);
            if (percent != shown) {
                shown = percent;
                hooks.setProgress(percent);
            }
        }
        stopWhenCancelled(hooks);
        pipeline.finish();
        // The last pieces are still being compressed and written: a cancel still stops them.
        while (!written) {
            stopWhenCancelled(hooks);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } catch (const std::exception &e) {
        pipeline.fail(ErrorText(e));
    }
    compressing.join();
    ::umask(mask);
    if (closed < 0)
        discard(QStringLiteral("не удалось записать архив \"") + path + QLatin1Char('"'));
    hooks.setProgress(kDumpDone);
}

// 0 when `from` now has the name `to`; EEXIST when `to` is taken; another errno when this
// way failed (or the file system cannot do it).
int publishOnce(const QByteArray &from, const QByteArray &to, PublishWay way)
{
    switch (way) {
    case PublishWay::RenameNoReplace:
        return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    case PublishWay::Link:
        if (::link(from.constData(), to.constData()) != 0)
            return errno;
        ::unlink(from.constData());
        return 0;
    case PublishWay::ReserveThenRename: {
        // The name is ours once the exclusive create succeeds: the rename replaces only
        // the empty file made here.
        const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0)
            return errno;
        ::close(fd);
        if (::rename(from.constData(), to.constData()) == 0)
            return 0;
        const int e = errno;
        ::unlink(to.constData());
        return e == EEXIST ? EIO : e;
    }
    }
    return EINVAL;
}

// The file system has no such call (renameat2 without RENAME_NOREPLACE, no hard links).
bool wayUnsupported(int e)
{
    return e == EINVAL || e == ENOSYS || e == EPERM || e == EOPNOTSUPP;
}

} // namespace

QString NumberedFileName(const QString &path, int n)
{
    if (n <= 1)
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1)
        dot = path.size();
    return path.left(dot) + QLatin1Char('_') + QString::number(n) + path.mid(dot);
}

QString PublishFile(const QString &temp, const QString &path, PublishWay first)
{
    const QByteArray from = QFile::encodeName(temp);
    PublishWay way = first;
    for (int n = 1; n <= kMaxNumbered;) {
        const QString target = NumberedFileName(path, n);
        const int e = publishOnce(from, QFile::encodeName(target), way);
        if (e == 0)
            return target;
        if (e == EEXIST) {
            ++n;
            continue;
        }
        if (way != PublishWay::ReserveThenRename && wayUnsupported(e)) {
            way = PublishWay(int(way) + 1);
            continue;
        }
        fail(QStringLiteral("не удалось сохранить файл \"") + target + QStringLiteral("\": ") +
             QString::fromLocal8Bit(std::strerror(e)));
    }
    fail(QStringLiteral("нет свободного имени для файла \"") + path + QLatin1Char('"'));
}

QString ManifestText(const QString &database, const QDateTime &taken, const QList<TableFacts> &tables)
{
    QString text = QStringLiteral("# database\t") + database + QLatin1Char('\n');
    text += QStringLiteral("# taken\t") + taken.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QLatin1Char('\n');
    text += QStringLiteral("# table\trows\tchecksum\n");
    for (const TableFacts &t : tables)
        text +=
            t.name + QLatin1Char('\t') + QString::number(t.rows) + QLatin1Char('\t') + t.checksum + QLatin1Char('\n');
    return text;
}

QList<TableFacts> ParseManifest(const QString &text)
{
    QList<TableFacts> tables;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char('\t'));
        bool ok = false;
        const qint64 rows = parts.size() == 3 ? parts[1].toLongLong(&ok) : 0;
        if (!ok || parts[0].isEmpty())
            continue;
        tables << TableFacts{parts[0], rows, parts[2]};
    }
    return tables;
}

QString DumpEntryName(const QString &database)
{
    return database + QStringLiteral(".sql");
}

QString ArchiveFileName(const QString &folder, const QString &database, const QDateTime &when)
{
    QString dir = folder.trimmed();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + database + QLatin1Char('_') + when.toString(QStringLiteral("ddMMyyhhmm")) + QStringLiteral(".zip");
}

ArchiveFacts CollectArchiveFacts(const QString &databaseFolder, const QString &archiveFolder, int files)
{
    ArchiveFacts f;
    f.packed = QDateTime::currentDateTime();
    f.databaseFolder = databaseFolder;
    f.archiveFolder = archiveFolder;
    f.computer = GetComputerNameText();
    f.user = GetUserNameText();
    // The disk of the data directory when the server runs on this computer.
    const QStorageInfo disk(databaseFolder);
    if (!databaseFolder.isEmpty() && QFileInfo(databaseFolder).isDir() && disk.isValid()) {
        f.diskLine = QLatin1Char('"') + disk.rootPath() + QStringLiteral("\": всего: ") +
                     FormatSize(disk.bytesTotal()) + QStringLiteral(" своб. ") + FormatSize(disk.bytesAvailable());
    } else {
        f.diskLine = QStringLiteral("\"") + databaseFolder + QStringLiteral("\": не на этом компьютере");
    }
    f.files = files;
    f.system = GetWindowsVersionText();
    f.memory = MemoryInfoText();
    f.cpuMHz = CpuSpeedMHz();
    return f;
}

QString ArchiveComment(const ArchiveFacts &f)
{
    const QStringList lines = {
        QStringLiteral("Упаковано программой \"Talvora\" ") + f.packed.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")),
        QString(),
        QStringLiteral("База данных: \"") + f.databaseFolder + QLatin1Char('"'),
        QStringLiteral("Архивы: \"") + f.archiveFolder + QLatin1Char('"'),
        QStringLiteral("Компьютер: \"") + f.computer + QLatin1Char('"'),
        QStringLiteral("Пользователь: \"") + f.user + QLatin1Char('"'),
        QStringLiteral("Размер диска на котором расположена база данных: ") + f.diskLine,
        QStringLiteral("Количество файлов в архиве: ") + QString::number(f.files),
        QStringLiteral("Операционная система: ") + f.system,
        QStringLiteral("Память: ") + f.memory,
        QStringLiteral("Частота процессора: ") + QString::number(f.cpuMHz) + QStringLiteral(" mGz."),
    };
    return lines.join(QStringLiteral("\r\n"));
}

QStringList BaseTables(Database &db)
{
    QSqlQuery q = db.newQuery();
    db.OpenSql(q,
               QStringLiteral("select table_name from information_schema.tables where table_schema=database() and "
                              "table_type=\"BASE TABLE\" order by table_name"),
               true);
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

TableFacts ReadTableFacts(Database &db, const QString &table)
{
    TableFacts f;
    f.name = table;
    f.rows = db.SelectInt(QStringLiteral("select count(*) from ") + SqlIdentifier(table));
    QSqlQuery q = db.newQuery();
    db.OpenSql(q, QStringLiteral("checksum table ") + SqlIdentifier(table), true);
    if (q.next() && !q.value(1).isNull())
        f.checksum = q.value(1).toString();
    return f;
}

QString FindServerTool(const QString &chosen, const QStringList &names)
{
    if (!chosen.isEmpty())
        return chosen;
    for (const QString &name : names) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return names.value(0);
}

QByteArray DumpOptionsText(const ConnectionSettings &server)
{
    QString text = QStringLiteral("[client]\n");
    if (!server.socket.isEmpty()) {
        text += QStringLiteral("host=localhost\n");
        text += QStringLiteral("socket=") + optionValue(server.socket) + QLatin1Char('\n');
    } else {
        text += QStringLiteral("host=") + optionValue(server.host) + QLatin1Char('\n');
        text += QStringLiteral("port=") + QString::number(server.port) + QLatin1Char('\n');
    }
    text += QStringLiteral("user=") + optionValue(server.user) + QLatin1Char('\n');
    text += QStringLiteral("password=") + optionValue(server.password) + QLatin1Char('\n');
    return text.toUtf8();
}

QStringList DumpArguments(const QString &optionsFile, const QString &database)
{
    return {QStringLiteral("--defaults-file=") + optionsFile, QStringLiteral("--single-transaction"),
            QStringLiteral("--routines"), QStringLiteral("--triggers"), QStringLiteral("--hex-blob"),
            // The stored bytes of every text as they are, in no character set: a
            // conversion would turn a byte its character set leaves undefined into "?".
            QStringLiteral("--default-character-set=binary"), database};
}

QString ServerDatabaseFolder(Database &db)
{
    QSqlQuery q = db.newQuery();
    db.OpenSql(q, QStringLiteral("show variables like \"datadir\""), true);
    QString folder;
    if (q.next())
        folder = q.value(1).toString().trimmed();
    if (folder.isEmpty())
        return {};
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + db.databaseName() + QLatin1Char('/');
}

QString ReadPathToArc()
{
    IniFile ini(SettingsFilePath(QStringLiteral("admin.ini")), true);
    return ini.readString(kSection, kPathKey, QDir::homePath()).trimmed();
}

bool WritePathToArc(const QString &path)
{
    IniFile ini(SettingsFilePath(QStringLiteral("admin.ini")), true);
    return ini.writeString(kSection, kPathKey, path);
}

QString ArchiveErrorText(const QString &cause)
{
    return QStringLiteral("Ошибка архивации. Код ошибки: ") + cause;
}

ArchiveResult MakeArchive(const ConnectionSettings &server, const ArchiveOptions &options, const LogFile &log,
                          const JobHooks &hooks)
{
    const QString folder = options.folder.trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw AppError(QStringLiteral("Укажите путь к каталогу для хранения архивов."), ErrorKind::FileIo);
    try {
        hooks.setProgress(0);
        hooks.setStatus(QStringLiteral("Подключение к базе данных"));
        Database db(log);
        QString error;
        if (!db.connect(server, &error))
            fail(QStringLiteral("нет соединения с базой данных \"") + server.database + QStringLiteral("\": ") + error);
        const QDateTime when = options.when.isValid() ? options.when : QDateTime::currentDateTime();
        ArchiveResult result;
        const QString dataFolder = ServerDatabaseFolder(db);

        // The archive is written into a temporary file of its own beside its final name (a
        // folder we cannot write to shows here, before the copy begins) and gets its name
        // only when whole.
        QString temp;
        {
            QTemporaryFile file(
                QDir(folder).filePath(QStringLiteral(".") + server.database + QStringLiteral("_XXXXXX.zip")));
            file.setAutoRemove(false);
            if (!file.open())
                fail(QStringLiteral("не удалось создать файл в каталоге \"") + folder + QStringLiteral("\": ") +
                     file.errorString());
            temp = file.fileName();
        }
        struct RemoveUnpublished {
            const QString &path;
            ~RemoveUnpublished()
            {
                if (!path.isEmpty())
                    QFile::remove(path);
            }
        } removeAtEnd{temp};

        // One snapshot of this connection gives the manifest and then the copy: both hold
        // the same rows while writers go on, with no lock (on a cluster, the node this
        // connection reached gives the snapshot).
        hooks.setStatus(QStringLiteral("Подсчёт записей"));
        const qint64 estimate = qMax<qint64>(1, estimatedDumpBytes(db));
        SnapshotDump dump(db);
        result.tables = dump.begin([&hooks](int done, int total) {
            hooks.setProgress(1 + done * (kFactsDone - 1) / qMax(1, total));
            stopWhenCancelled(hooks);
        });
        const QDateTime taken = dump.taken();
        hooks.setProgress(kFactsDone);
        stopWhenCancelled(hooks);

        // The copy goes into the ZIP file as it is read.
        hooks.setStatus(QStringLiteral("Копирование базы данных"));
        result.files = 2;
        if (!options.backupLog.isEmpty())
            LogFile(options.backupLog)
                .line(QStringLiteral("Архивация базы данных. Файлов: ") + QString::number(result.files));
        const QString comment = ArchiveComment(CollectArchiveFacts(dataFolder, options.folder, result.files));
        writeZip(temp, dump, estimate, DumpEntryName(server.database),
                 ManifestText(server.database, taken, result.tables).toUtf8(), comment, hooks);
        dump.finish();
        // The archive holds the whole database, passwords included: its owner's only.
        if (!QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner))
            fail(QStringLiteral("не удалось закрыть доступ к архиву \"") + temp + QLatin1Char('"'));
        result.path = PublishFile(temp, ArchiveFileName(folder, server.database, when));
        temp.clear();
        hooks.setProgress(100);
        return result;
    } catch (const std::exception &e) {
        const QString text = ArchiveErrorText(ErrorText(e));
        log.tryLine(text);
        throw AppError(text, ErrorKind::Other);
    }
}

} // namespace archive
