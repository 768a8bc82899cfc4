#include "collection/core/filefollower.h"

#include "collection/core/linkcounter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace collection {

namespace {

// What one poll reads at most; the rest comes at the next one.
constexpr qint64 kReadChunk = 256 * 1024;
// The first bytes that tell a file apart from another one with the same inode.
constexpr qint64 kFingerprintBytes = 256;
// Kept lines after which the state is written even while more are on their way.
constexpr int kSaveEvery = 500;

bool StatPath(const QString &path, qint64 *device, qint64 *inode, qint64 *size)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *device = qint64(st.st_dev);
    *inode = qint64(st.st_ino);
    *size = qint64(st.st_size);
    return true;
}

} // namespace

CdrFileFollower::CdrFileFollower(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &CdrFileFollower::poll);
}

CdrFileFollower::~CdrFileFollower()
{
    if (m_running)
        stop();
}

QByteArray CdrFileFollower::fingerprint(QFile &file, qint64 upTo) const
{
    const qint64 length = std::min(upTo, kFingerprintBytes);
    QByteArray head;
    const qint64 at = file.pos();
    if (file.seek(0))
        head = file.read(length);
    file.seek(at);
    return QByteArray::number(head.size()) + ':' + QCryptographicHash::hash(head, QCryptographicHash::Sha1).toHex();
}

void CdrFileFollower::start(const QString &path)
{
    stop();
    m_path = path.trimmed();
    m_session = NextLinkConnection();
    m_running = true;
    m_lastFailure.clear();
    m_pending.clear();
    m_waiting.clear();
    if (m_path.isEmpty()) {
        fail(QStringLiteral("Не указан файл записей о звонках"));
        return;
    }
    if (!restoreState())
        openFile(m_path, 0);
    m_timer.start();
    poll();
}

void CdrFileFollower::stop()
{
    m_timer.stop();
    if (m_running && m_file.isOpen())
        saveState();
    m_running = false;
    m_file.close();
    m_pending.clear();
    m_waiting.clear();
}

bool CdrFileFollower::openFile(const QString &path, qint64 position)
{
    m_file.close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Нет доступа к файлу записей о звонках \"%1\": %2").arg(path, m_file.errorString()));
        return false;
    }
    struct stat st {};
    if (::fstat(m_file.handle(), &st) == 0)
        m_identity = {qint64(st.st_dev), qint64(st.st_ino)};
    m_readPos = m_kept = position;
    m_head.clear();
    if (m_file.seek(0))
        m_head = m_file.read(std::min(position, kFingerprintBytes));
    m_lastFailure.clear();
    return true;
}

bool CdrFileFollower::restoreState()
{
    QFile state(m_statePath);
    if (m_statePath.isEmpty() || !state.open(QIODevice::ReadOnly))
        return false;
    QHash<QByteArray, QByteArray> values;
    for (const QByteArray &line : state.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1).trimmed());
    }
    if (QString::fromUtf8(values.value("path")) != m_path)
        return false;
    const qint64 device = values.value("device").toLongLong(), inode = values.value("inode").toLongLong();
    const qint64 position = values.value("position").toLongLong();
    const QByteArray print = values.value("fingerprint");
    // The file itself, or (rotated while the collector was away) the old one beside it.
    QStringList candidates{m_path};
    const QFileInfo info(m_path);
    for (const QFileInfo &other : info.dir().entryInfoList(QDir::Files | QDir::Hidden))
        if (other.absoluteFilePath() != info.absoluteFilePath())
            candidates << other.absoluteFilePath();
    for (const QString &candidate : std::as_const(candidates)) {
        qint64 d = 0, i = 0, size = 0;
        if (!StatPath(candidate, &d, &i, &size) || d != device || i != inode)
            continue;
        QFile probe(candidate);
        if (size < position || !probe.open(QIODevice::ReadOnly) || fingerprint(probe, position) != print) {
            emit notice(
                QStringLiteral("Файл записей о звонках \"%1\" обрезан или заменён: читается с начала").arg(m_path));
            return false;
        }
        if (!openFile(candidate, position))
            return false;
        if (candidate != m_path)
            emit notice(QStringLiteral("Файл записей о звонках сменился, пока сборщик не работал: дочитывается \"%1\"")
                            .arg(candidate));
        return true;
    }
    emit notice(QStringLiteral("Файл записей о звонках \"%1\" новый: читается с начала").arg(m_path));
    return false;
}

void CdrFileFollower::saveState()
{
    m_unsaved = 0;
    if (m_statePath.isEmpty() || !m_file.isOpen())
        return;
    QSaveFile out(m_statePath);
    if (!out.open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("Не удалось записать положение в файле записей о звонках \"%1\": %2")
                 .arg(m_statePath, out.errorString()));
        return;
    }
    const QByteArray text = "path=" + m_path.toUtf8() + "\ndevice=" + QByteArray::number(m_identity.device) +
                            "\ninode=" + QByteArray::number(m_identity.inode) +
                            "\nposition=" + QByteArray::number(m_kept) +
                            "\nfingerprint=" + fingerprint(m_file, m_kept) + '\n';
    out.write(text);
    if (!out.commit())
        fail(QStringLiteral("Не удалось записать положение в файле записей о звонках \"%1\": %2")
                 .arg(m_statePath, out.errorString()));
}

void CdrFileFollower::fail(const QString &text)
{
    if (text == m_lastFailure)
        return;
    m_lastFailure = text;
    emit failed(text);
}

void CdrFileFollower::poll()
{
    if (!m_running)
        return;
    if (!m_file.isOpen()) {
        if (!openFile(m_path, 0))
            return;
        emit notice(QStringLiteral("Файл записей о звонках \"%1\" открыт").arg(m_path));
    }
    if (m_paused || !m_waiting.isEmpty()) {
        handOn();
        return;
    }
    qint64 device = 0, inode = 0, size = 0;
    const bool exists = StatPath(m_path, &device, &inode, &size);
    const bool rotated = exists && (device != m_identity.device || inode != m_identity.inode);
    // Cut short, or emptied and written again beyond the position before this look (its
    // first bytes are not those read before): read again from the start. Every line
    // handed on is in the queue's hands by now (nothing waits, nothing pending).
    if (!rotated && exists) {
        bool replaced = m_file.size() < m_readPos;
        if (!replaced && m_file.seek(0)) {
            const QByteArray head = m_file.read(std::min(m_readPos, kFingerprintBytes));
            replaced = !head.startsWith(m_head);
            if (!replaced)
                m_head = head;
        }
        if (replaced && m_pending.isEmpty()) {
            emit notice(QStringLiteral("Файл записей о звонках \"%1\" обрезан: читается с начала").arg(m_path));
            m_readPos = m_kept = 0;
            m_head.clear();
            saveState();
        } else if (replaced) {
            return; // once the lines handed on are kept
        }
    }
    while (readLines(rotated) && !m_paused)
        handOn();
    handOn();
    // The next file once every line of the old one is kept, so that the state never
    // points into a file no longer followed.
    if (rotated && m_waiting.isEmpty() && m_pending.isEmpty() && !m_paused) {
        emit notice(QStringLiteral("Файл записей о звонках \"%1\" сменился (ротация): читается новый").arg(m_path));
        if (openFile(m_path, 0)) {
            saveState();
            while (readLines(false) && !m_paused)
                handOn();
            handOn();
        }
    }
}

bool CdrFileFollower::readLines(bool toTheEnd)
{
    if (!m_file.seek(m_readPos))
        return false;
    const QByteArray bytes = m_file.read(kReadChunk);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            break;
        QByteArray line = bytes.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        start = end + 1;
        m_waiting.append({line, m_readPos + start});
    }
    // A chunk without any line end is one over-long line; the last line of a rotated file
    // may have none.
    const bool whole = bytes.size() == kReadChunk && start == 0;
    if ((whole || (toTheEnd && bytes.size() < kReadChunk)) && start < bytes.size()) {
        m_waiting.append({bytes.mid(start), m_readPos + bytes.size()});
        start = bytes.size();
    }
    m_readPos += start;
    return bytes.size() == kReadChunk && start > 0;
}

void CdrFileFollower::handOn()
{
    while (!m_paused && !m_waiting.isEmpty()) {
        const auto line = m_waiting.takeFirst();
        m_pending.enqueue(line.second);
        emit lineRead(line.first);
    }
}

void CdrFileFollower::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (!paused && m_running)
        QMetaObject::invokeMethod(this, &CdrFileFollower::poll, Qt::QueuedConnection);
}

void CdrFileFollower::lineKept(quint64 session)
{
    if (session != m_session || m_pending.isEmpty())
        return;
    m_kept = m_pending.dequeue();
    // Once per batch read (not per line: the file is written with a sync), and every
    // kSaveEvery lines of a long one.
    if ((m_pending.isEmpty() && m_waiting.isEmpty()) || ++m_unsaved >= kSaveEvery)
        saveState();
}

} // namespace collection
