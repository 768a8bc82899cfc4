#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>

namespace collection {

// Follows a call record file that a PBX keeps writing (Asterisk's Master.csv,
// FreeSWITCH's cdr-csv) as `tail -F` does: each complete line (ended by LF, a CR before it
// dropped) is handed on once. It survives rotation (the file renamed and a new one made:
// the rest of the old file is read first) and truncation (read again from the start).
//
// The position is kept in a state file (the file's device, inode, size at the position and
// a fingerprint of its first bytes), written atomically once the lines handed on are kept
// (lineKept, in their order): after a restart the file is read on from there, also when it
// was rotated meanwhile (the old file is found by its inode in the same folder). A line
// handed on but not kept before a crash is read again; the duplicate check tells it apart.
//
// Paused (nothing can keep a line), it simply stops reading.
class CdrFileFollower : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 1000;

    explicit CdrFileFollower(QObject *parent = nullptr);
    ~CdrFileFollower() override;

    void setStatePath(const QString &path) { m_statePath = path; }
    const QString &statePath() const { return m_statePath; }
    // Starts following path from the remembered position; the timer polls it.
    void start(const QString &path);
    // Stops; the position of the lines kept is saved.
    void stop();
    bool isRunning() const { return m_running; }
    bool isOpen() const { return m_file.isOpen(); }
    const QString &path() const { return m_path; }
    // One look at the file: rotation, truncation, new lines.
    void poll();
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    // The run's number: acknowledgements of another run are not counted.
    quint64 session() const { return m_session; }
    // The oldest line handed on in this session is kept (stored, spooled or told apart).
    void lineKept(quint64 session);
    // The offset after the last kept line of the file being read.
    qint64 keptPosition() const { return m_kept; }

signals:
    void lineRead(const QByteArray &line);
    void notice(const QString &text); // an event for smdr.log
    void failed(const QString &text); // the file cannot be followed (told once per cause)

private:
    struct Identity {
        qint64 device = -1, inode = -1;
    };
    bool openFile(const QString &path, qint64 position);
    bool restoreState();
    void saveState();
    // Reads a chunk of lines; true when more may follow at once.
    bool readLines(bool toTheEnd);
    void handOn();
    void fail(const QString &text);
    QByteArray fingerprint(QFile &file, qint64 upTo) const;

    QString m_path;
    QString m_statePath;
    QFile m_file;
    Identity m_identity;
    qint64 m_readPos = 0;                       // after the last line read
    qint64 m_kept = 0;                          // after the last line kept
    QByteArray m_head;                          // the file's first bytes as read (up to the fingerprint's length)
    int m_unsaved = 0;                          // lines kept since the state was written
    QQueue<qint64> m_pending;                   // end offsets of the lines handed on, not yet kept
    QList<QPair<QByteArray, qint64>> m_waiting; // lines read, not handed on
    QTimer m_timer;
    bool m_running = false;
    bool m_paused = false;
    quint64 m_session = 0;
    QString m_lastFailure;
};

} // namespace collection
