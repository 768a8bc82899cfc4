#pragma once

// The messages between Talvora and the archive server on the database computer
// (TCP port 49998): an 8-byte header, code and text length (32-bit signed,
// little-endian), then the text in code page 1251. GUI-free: the client window
// and the server program use it alike.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace archive {

constexpr quint16 ArchiveServerPort = 49998;

// Commands the client sends.
enum ArcCommand : qint32 {
    cmdMakeArchive = 0x10001,
    cmdStopNetwork = 0x10005,
    cmdTest = 0x10007,
    cmdCloseServer = 0x30009,
    cmdListArchives = 0x40009,
    cmdStartMySql = 0x50009,
    cmdStopMySql = 0x60009,
    cmdRestartMySql = 0x70009,
    cmdArchiveSize = 0x19,
    cmdAllArchivesSize = 0x29,
    cmdFreeSpace = 0x39,
    cmdDeleteArchive = 0x49,
    cmdSqlDump = 0x59,
    cmdRestore = 0x69,
    cmdShutdown = 0x100,
    cmdReboot = 0x200,
    cmdMySqlStatus = 0x300,
    // The login (arcauth.h): every command but the test needs it first.
    cmdAuthHello = 0x1000A, // the client's nonce; the server answers with its own
    cmdAuthProof = 0x1000B, // the client's proof; the server answers with its own
};

// Replies of the server that are not echoes of a command code.
enum ArcReply : qint32 {
    rplText = 0x10002,
    rplArchiving = 0x10003,
    rplArchiveFailed = 0x10004,
    rplClosed = 0x10005,
    rplUnknownCommand = 0x10006,
    rplConnected = 0x10007,
    rplFolderError = 0x10008,
    rplMySqlError = 0x10009,
    rplWait = 0x20009,
    // The login failed (wrong key, or its steps out of order): the text says why and
    // the server closes the connection.
    rplAuthRefused = 0x1000C,
};

struct ArcMessage {
    qint32 code = 0;
    QByteArray text; // code page 1251, as received

    bool operator==(const ArcMessage &other) const = default;
};

constexpr int ArcHeaderSize = 8;
// The longest text a message may carry; a longer length field is a broken stream.
constexpr qint32 ArcMaxTextLength = 16 * 1024 * 1024;

// A message on the wire; the text is encoded to code page 1251.
QByteArray EncodeMessage(qint32 code, const QString &text = QString());
QByteArray EncodeMessage(const ArcMessage &message);

// Reassembles messages from the bytes as they arrive: a message split across reads
// waits for its rest, several in one read come out one by one. A negative or too
// large length field breaks the stream: the reader then yields nothing more and
// the connection should be closed.
class ArcFrameReader {
public:
    ArcFrameReader() = default;
    // A reader that takes texts of at most maxTextLength bytes (the server's own limit).
    explicit ArcFrameReader(qint32 maxTextLength) : m_maxTextLength(maxTextLength) {}

    void append(const QByteArray &bytes);
    // The next whole message, if one has arrived.
    std::optional<ArcMessage> next();
    bool broken() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    // Bytes received that are not yet a whole message.
    qsizetype pending() const { return m_buffer.size() - m_start; }

private:
    QByteArray m_buffer;
    qsizetype m_start = 0;
    QString m_error;
    qint32 m_maxTextLength = ArcMaxTextLength;
};

// The text the message log shows for a reply (empty: nothing is shown). The list
// reply (0x40009) is read by ParseArchiveList instead; its log text comes from there.
QString ReplyLogText(const ArcMessage &reply);

// The list reply: a four-digit count, then the names separated by ";"; a first byte
// 0xA6 says the server has no list (its text says why).
struct ArchiveList {
    bool noList = false;    // 0xA6: the list is emptied and `log` shown
    bool malformed = false; // ignored silently: the list stays as it was
    QString log;            // the line for the message log
    QStringList names;      // the rows of the list, in order
};
ArchiveList ParseArchiveList(const QByteArray &text);

// Whether name is a full archive as the archive window makes it ("cdr_ddmmyyhhmm.zip").
bool IsFullArchiveName(const QString &name);
// Its creation date as shown: "\"dd.mm.yy  hh часов mi минут\""; empty for other names.
QString FullArchiveDateText(const QString &name);

} // namespace archive
