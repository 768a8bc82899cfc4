#pragma once

#include "collection/core/callstore.h"
#include "collection/core/collectorlogs.h"
#include "collection/core/collectorsettings.h"
#include "collection/core/lineparser.h"
#include "collection/core/pbxtemplate.h"
#include "collection/core/serialsource.h"
#include "collection/core/spool.h"
#include "collection/core/tcpsource.h"

#include <QObject>
#include <QTimer>

class Database;
class QSqlRecord;

namespace collection {

// The collector: takes lines from the PBX link (or a text file), parses them with the
// current template, checks and stores them, keeps the counters and the logs. A window
// and the headless program drive the same engine and show what its signals tell.
class CollectorEngine : public QObject {
    Q_OBJECT
public:
    // db logs to logs.smdr; folder is the program folder (logs and the spool live there).
    CollectorEngine(Database &db, const QString &folder, QObject *parent = nullptr);
    ~CollectorEngine() override;

    CollectorLogs &logs() { return m_logs; }
    Database &database() { return m_db; }
    const CollectorSettings &settings() const { return m_settings; }
    // New settings for the parser, the checks and the link (the link is not reopened).
    void setSettings(const CollectorSettings &settings);
    LineParser &parser() { return m_parser; }
    const PbxTemplate &CurrentTemplate() const { return m_template; }
    Spool &spool() { return m_spool; }

    int ProcessedCount = 0;
    int AddedCount = 0;
    int DuplicateCount = 0;
    int FailedCount = 0;
    int SpooledCount = 0;
    void resetCounters();
    // "Обработано: N/Добавлено: M "
    QString countersText() const;

    // Start: the line break and the start entry in smdr.log.
    void logStart();
    // Waits (only just after the computer started), connects, upgrades the schema, loads
    // the current template; then the outcome entries. True when the database is ready.
    bool activateDatabase();
    bool connectActivate(int delayMs);
    // "select * from ats_template" and the row whose current is 1.
    void loadCurrentTemplate();
    // Copies a template row into CurrentTemplate; raises "Ошибка № 254 " + message.
    void writeTemplate(const QSqlRecord &row);
    void setCurrentTemplate(const PbxTemplate &tpl);

    // True when the database answers (after at most one reconnect).
    bool CheckConnection();
    // The system time was changed: the connection is checked (and made again when the
    // server does not answer); smdr.log says what happened.
    void checkDatabaseAfterTimeChange();

    // The link of the configured type; stopLink closes it.
    void startLink();
    void stopLink();
    bool InitComm();
    SerialSource &serial() { return m_serial; }
    TcpSource &tcp() { return m_tcp; }

    // One received line: the database check, the parser, the checks and the insert, or the
    // spool. False when the line could be kept nowhere (the database away or refusing it for
    // a passing cause, and the spool not writable: a full disk, a read-only file system, no
    // right to write); the caller keeps it then (received: when it came; now when invalid).
    bool write_to_mysql(const QString &line, const QString &atsName, const QDateTime &received = {});
    // A complete serial line and a block of TCP text, as the link delivers them.
    void handleSerialLine(const QByteArray &raw);
    // Serial bytes cut off because no line end came: logged, not parsed.
    void handleSerialCut(const QByteArray &raw);
    void handleTcpText(const QByteArray &raw);

    // Loads a text file of saved PBX lines without asking.
    struct LoadResult {
        bool opened = false;
        bool empty = false;
        bool stopped = false;
        QString error;
        int processed = 0, added = 0, duplicates = 0, failed = 0, spooled = 0;
        int skipped = 0; // lines too long to be a call, logged in smdr.log
    };
    LoadResult loadTextFile(const QString &path);
    void stopLoad() { m_stop = true; }
    bool isLoading() const { return m_loading; }

    // Stores the spooled lines in order while the database answers; the number stored or told apart.
    int replaySpool();

    // True while lines wait in memory because neither the database nor the spool could
    // take them: the link takes no lines meanwhile (TCP: the socket is not read and no line
    // is answered, so the PBX keeps its records; serial: DTR and RTS are down). The
    // supervision tries the waiting lines again every few seconds; once they are kept,
    // in their order, and answered, the link goes on by itself.
    bool isHolding() const { return !m_held.isEmpty(); }
    qsizetype heldCount() const { return m_held.size(); }
    // Tries the waiting lines again; true when none is left.
    bool retryHeld();

    // The supervision tick (every 5 s once the link started): database check, TCP reconnect,
    // serial reopen after a failed check, spool replay.
    void supervise();
    // End of the run: timers stopped, link closed, final entry.
    void shutdown();

signals:
    void memo(const QString &text);      // a message for the window's memo
    void lineShown(const QString &line); // a received line, for the memo
    void logged(const QString &entry);   // an smdr.log entry written by the engine
    void countersChanged(const QString &text);
    void templateNotFound(const QString &text); // once per run
    void templateLoaded(const QString &caption);
    void notice(const QString &caption, const QString &text); // a box the window shows
    void balloon(const QString &title, const QString &text, bool error);
    void linkState(const QString &text);
    void captionChanged(const QString &text);
    void lineSignal(); // a line arrived (tray icon)

private:
    // Waits: the database went away during the line, or refused it for a cause that passes
    // (see ClassifyServerError); the line waits in the spool.
    // Unkept: like Waits, but the spool could not take the line either.
    enum class LineEnd { Stored, Duplicate, Skipped, Failed, NoTemplate, Waits, Unkept };
    // today gives the year of dates printed without one (the day the line was received).
    LineEnd processLine(const QString &line, const QString &atsName, bool spoolOnLoss, const QDate &today,
                        const QDateTime &received = {});
    void processChunk(const QStringList &lines, LoadResult &result);
    // Why a line goes to the spool: the database is away, it refused the line for a passing
    // cause (error), or earlier lines wait there and this one goes behind them.
    enum class SpoolCause { DatabaseAway, PassingError, BehindWaiting };
    // False when the spool could not take the line (the cause in m_keepError).
    bool spoolLine(const QString &line, SpoolCause cause = SpoolCause::DatabaseAway, const QString &error = {},
                   const QDateTime &received = {});
    // A line of a text file that the spool could not take: the file still has it.
    void failUnspooled(const QString &line);
    // A line of the link: kept (and answered, reply) or, when it cannot be, held in memory.
    void takeLine(const QString &line, bool reply);
    void startHolding();
    void answerLine(quint64 connection);
    // The failed line's entry in smdr.log and the memo; false (with the cause in writeError)
    // when the entry could not be written.
    bool failLine(const QString &line, const QString &message, QString *writeError = nullptr);
    void reportNoTemplate();
    void log(const QString &text); // dated smdr.log entry, also signalled
    void emitCounters();
    bool pingDatabase(QString *error);
    void afterDatabaseAnswers();

    Database &m_db;
    CollectorLogs m_logs;
    CollectorSettings m_settings;
    PbxTemplate m_template;
    LineParser m_parser;
    CallStore m_store;
    Spool m_spool;
    SerialSource m_serial;
    TcpSource m_tcp;
    QTimer m_supervision;
    bool m_loading = false;
    bool m_stop = false;
    bool m_replaying = false;
    bool m_activated = false;
    bool m_linkStarted = false;
    bool m_reconnecting = false; // a connect of the supervision is under way
    bool m_portClosedByCheck = false;
    bool m_templateNotFoundTold = false;
    bool m_loadSpools = false; // the rest of the file load goes behind a line in the spool
    QString m_lastReopenError;
    // Lines of the link that could be kept nowhere, in arrival order, with the connection
    // each came by (0: the serial link, no reply owed).
    struct HeldLine {
        QString line;
        QDateTime received;
        bool reply = false;
        quint64 connection = 0;
    };
    QList<HeldLine> m_held;
    QString m_keepError; // why the spool refused the last line
    // The last line not kept failed, and its entry could not be written to smdr.log (why: m_keepError).
    bool m_unloggedFailure = false;
    LogRepeats m_repeats; // smdr.log entries that come in floods (garbage on the link)
};

// The lines of a saved text file: CR LF, LF and CR alone each end a line.
QStringList SavedFileLines(const QString &text);

// Milliseconds since the computer started; -1 when unknown.
qint64 MillisecondsSinceBoot();

} // namespace collection
