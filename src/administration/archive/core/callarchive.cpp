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
#include <zip.h>

namespace archive {

namespace {

const QString kSection = QStringLiteral("ARC");
const QString kPathKey = QStringLiteral("PathToArc");

// Shares of the gauge: the table facts, the dump compressed into the ZIP file, the rest of it.
constexpr int kFactsDone = 5;
constexpr int kDumpDone = 95;
// Pieces of the copy (about 1 MB each) read ahead of the compression at most.
constexpr std::size_t kQueuedPieces = 8;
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

// The copy's text on its way from the thread that reads the database to the one that
// compresses it into the ZIP file, so that reading and compressing overlap. At most
// kQueuedPieces pieces wait: the memory stays bounded whichever side is the faster. Either
// side can end the transfer: the reader when it fails or is cancelled (the compression
// then fails with its text), the compression when the ZIP file cannot be written (the
// reader then stops).
class PieceQueue {
public:
    // The reading side. False when the compression has stopped: nothing more is wanted.
    bool push(QByteArray piece)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_pieces.size() < kQueuedPieces || m_readerGone; });
        if (m_readerGone)
            return false;
        m_pieces.push_back(std::move(piece));
        m_changed.notify_all();
        return true;
    }
    void finish()
    {
        std::lock_guard lock(m_mutex);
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

    // The compressing side: the next piece, empty at the end; false when the reading failed.
    bool pop(QByteArray &piece)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_pieces.empty() || m_finished || m_failed; });
        if (m_failed)
            return false;
        if (m_pieces.empty()) {
            piece.clear();
            return true;
        }
        piece = std::move(m_pieces.front());
        m_pieces.pop_front();
        m_changed.notify_all();
        return true;
    }
    void stopReading()
    {
        std::lock_guard lock(m_mutex);
        m_readerGone = true;
        m_pieces.clear();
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

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_pieces;
    bool m_finished = false;
    bool m_failed = false;
    bool m_readerGone = false;
    QString m_error;
};

// The dump entry's data for libzip: the pieces of the queue, compressed as they come. Its
// size is not known beforehand. When the reading fails (or the job is cancelled) the read
// fails and the ZIP file is not finished.
struct DumpStream {
    PieceQueue *queue = nullptr;
    QByteArray piece;
    qsizetype at = 0;
    bool ended = false;
    zip_error_t zipError;

    DumpStream() { zip_error_init(&zipError); }
    ~DumpStream() { zip_error_fini(&zipError); }
    DumpStream(const DumpStream &) = delete;
    DumpStream &operator=(const DumpStream &) = delete;
};

zip_int64_t readDump(DumpStream &s, char *data, zip_uint64_t len)
{
    while (s.at >= s.piece.size() && !s.ended) {
        if (!s.queue->pop(s.piece)) {
            zip_error_set(&s.zipError, ZIP_ER_READ, 0);
            return -1;
        }
        s.at = 0;
        s.ended = s.piece.isEmpty();
    }
    if (s.ended)
        return 0;
    const qint64 n = qMin<qint64>(qint64(len), s.piece.size() - s.at);
    memcpy(data, s.piece.constData() + s.at, size_t(n));
    s.at += n;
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
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s.zipError, data, len);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s.zipError, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

int zipCancelled(zip_t *, void *state)
{
    return static_cast<const PieceQueue *>(state)->failed() ? 1 : 0;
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
    PieceQueue queue;
    DumpStream stream;
    stream.queue = &queue;
    auto discard = [&](const QString &what) {
        // What went wrong with reading the copy says more than libzip's read error.
        const QString error = queue.error();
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
    zip_register_cancel_callback_with_state(z, zipCancelled, nullptr, &queue);

    // zip_close reads the copy as it is made, writes it into a temporary file of its own
    // beside `path` (itself our temporary file) and renames that over `path` at the end.
    // libzip gives its file the mode of `path`, or the one the umask leaves: owner only.
    // It runs on a thread of its own, compressing one piece while this thread reads the
    // next ones from the database (the connection stays on the thread that made it).
    const mode_t mask = ::umask(077);
    std::atomic<int> closed = 0;
    std::thread compressing([&] {
        closed = zip_close(z);
        queue.stopReading();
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
            if (!queue.push(std::move(piece)))
                break; // the ZIP file failed: its error follows
            const int percent =
                kFactsDone + int(qMin<qint64>(read * 95 / estimate, 95) * (kDumpDone - kFactsDone) / 100);
            if (percent != shown) {
                shown = percent;
                hooks.setProgress(percent);
            }
        }
        queue.finish();
    } catch (const std::exception &e) {
        queue.fail(ErrorText(e));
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
