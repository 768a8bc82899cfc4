#include "collection/core/collectorengine.h"

#include "shared/core/apperror.h"
#include "shared/core/cp1251.h"
#include "shared/core/database.h"
#include "shared/core/schema.h"
#include "shared/core/sysutils.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace collection {

namespace {

const QString kTitle = QStringLiteral("Phone Brenvik");
const QString kNoTemplate = QStringLiteral("Не найден шаблон. Обратитесь к разработчику программы");
// Lines of a text file stored with one duplicate query and one insert.
constexpr int kLoadChunk = 500;
// Longer lines of a text file are not loaded (they are logged).
constexpr int kMaxFileLine = 200;
// Spooled lines read and written back at a time.
constexpr int kReplayChunk = 1000;
// The longest piece of TCP data the link hands on without a line end (see TcpLineSplitter).
constexpr qsizetype kTcpPieceBytes = 1023;
// Longer lines of a followed call record file are not a call (they are logged).
constexpr qsizetype kMaxCdrLine = 4000;

// A failure the server may well not repeat: the line is kept for later, not given up.
bool IsPassingFailure(const std::exception &e)
{
    // The cast gives null for an exception that is not an AppError, so such a failure counts as
    // lasting and its line is given up unless the database is found to be away.
    const auto *app = dynamic_cast<const AppError *>(&e);
    return app && ClassifyServerError(app->serverCode()) == ServerFailure::Passing;
}

} // namespace

// Splits at CR, LF or the pair CR LF and keeps empty lines, so that positions in the list match
// line numbers in the file. "a\r\n\r\nb" gives "a", "" and "b".
QStringList SavedFileLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        // Steps over the LF of a pair before start is set; otherwise each CR LF would yield an
        // extra empty line.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // A last line without a line break is still taken. Text that ends with a break adds no empty
    // line after it, and empty text gives an empty list.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

// Reads the first field of /proc/uptime, in seconds: "350.25 1200.00" gives 350250. The result is
// -1 when the file cannot be opened or the number cannot be read, which connectActivate takes as
// "unknown, do not wait".
qint64 MillisecondsSinceBoot()
{
    QFile file(QStringLiteral("/proc/uptime"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const double seconds = QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    return ok ? qint64(seconds * 1000) : -1;
}

CollectorEngine::CollectorEngine(Database &db, const QString &folder, QObject *parent)
    : QObject(parent), m_db(db), m_logs(folder), m_store(db, m_logs),
      m_spool(m_logs.folder + QStringLiteral("smdr.spool")), m_repeats(m_logs.smdr)
{
    m_db.setLog(m_logs.smdr);
    m_parser.setSettings(m_settings.parser);
    m_supervision.setInterval(5000);
    connect(&m_supervision, &QTimer::timeout, this, &CollectorEngine::supervise);

    connect(&m_serial, &SerialSource::lineReceived, this, &CollectorEngine::handleSerialLine);
    connect(&m_serial, &SerialSource::lineCut, this, &CollectorEngine::handleSerialCut);
    connect(&m_serial, &SerialSource::opened, this,
            [this] { emit linkState(QStringLiteral("ком %1 открыт").arg(m_settings.serial.portNumber())); });
    connect(&m_serial, &SerialSource::ring, this,
            [this] { m_logs.ring.tryDated(QStringLiteral(", Обнаружение звонка")); });
    connect(&m_serial, &SerialSource::failed, this, [this](const QString &message) {
        // Opened again by the supervision once the device is back.
        log(QStringLiteral(", Ошибка порта: ") + message);
        emit memo(QStringLiteral("Ком порт закрыт (или не доступен)"));
    });
    connect(&m_serial, &SerialSource::closed, this,
            [this] { emit linkState(QStringLiteral("ком %1 закрыт").arg(m_settings.serial.portNumber())); });

    connect(&m_tcp, &TcpSource::textReceived, this, &CollectorEngine::handleTcpText);
    connect(&m_tcp, &TcpSource::connected, this, [this] {
        m_reconnecting = false;
        emit memo(QStringLiteral("Connected"));
        emit linkState(QStringLiteral("Подключено:") + m_tcp.peer());
    });
    connect(&m_tcp, &TcpSource::connectFailed, this, [this](const QString &message) {
        if (m_reconnecting) {
            // An attempt of the supervision: the socket is set up afresh for the next tick.
            m_reconnecting = false;
            log(QStringLiteral(", Ошибка подключения: ") + message);
            emit balloon(kTitle, QStringLiteral("Ошибка подключения: ") + message, true);
            m_tcp.disconnectFromPbx();
            m_tcp.setup(m_settings.tcp);
            emit linkState(QStringLiteral("Нет подключения"));
            return;
        }
        emit linkState(QStringLiteral("Нет подключения"));
        emit memo(message);
        log(QStringLiteral(", ") + message);
    });
    connect(&m_tcp, &TcpSource::disconnected, this, [this](int code) {
        emit memo(code == 0 ? QStringLiteral("Disconnected") : QStringLiteral("Disconnected, error #%1").arg(code));
        emit linkState(QStringLiteral("Нет подключения"));
    });
    // The login's text and the password are never logged: only its outcome.
    connect(&m_tcp, &TcpSource::loggedIn, this, [this] {
        if (!m_settings.tcp.login.enabled())
            return;
        log(QStringLiteral(", Вход в АТС выполнен: ") + m_tcp.peer());
        emit linkState(QStringLiteral("Подключено:") + m_tcp.peer());
    });
    connect(&m_tcp, &TcpSource::loginFailed, this, [this](const QString &reason) {
        // Once per attempt; the supervision connects and logs in again.
        const QString text = QStringLiteral("Ошибка входа в АТС: ") + reason;
        log(QStringLiteral(", ") + text);
        emit memo(text);
        emit balloon(kTitle, text, true);
        emit linkState(text);
    });
    const auto silent = [this](int minutes) {
        const QString text =
            QStringLiteral("Предупреждение: нет данных от АТС с момента подключения %1 мин").arg(minutes);
        log(QStringLiteral(", ") + text);
        emit memo(text);
    };
    connect(&m_tcp, &TcpSource::noData, this, silent);
    connect(&m_listen, &TcpListenSource::noData, this, silent);

    connect(&m_listen, &TcpListenSource::textReceived, this, &CollectorEngine::handleTcpText);
    connect(&m_listen, &TcpListenSource::accepted, this, [this](const QString &peer, bool replaced) {
        const QString text = (replaced ? QStringLiteral("АТС подключилась снова, старое соединение закрыто: ")
                                       : QStringLiteral("АТС подключилась: ")) +
                             peer;
        log(QStringLiteral(", ") + text);
        emit memo(QStringLiteral("Connected"));
        emit linkState(QStringLiteral("Подключено:") + peer);
    });
    connect(&m_listen, &TcpListenSource::refused, this, [this](const QString &peer, const QString &reason) {
        // A stranger knocking again and again: logged with a count.
        const QString text = QStringLiteral("Отклонено подключение с адреса ") + peer + QStringLiteral(": ") + reason;
        if (m_repeats.dated(QStringLiteral("listen-refused ") + peer, QStringLiteral(", ") + text))
            emit logged(text);
        emit memo(text);
    });
    connect(&m_listen, &TcpListenSource::disconnected, this, [this] {
        emit memo(QStringLiteral("Disconnected"));
        emit linkState(QStringLiteral("Ожидание подключения АТС, порт ") + m_settings.tcp.listenPort);
    });

    m_cdrFile.setStatePath(m_logs.folder + QStringLiteral("smdr.cdrfile.pos"));
    connect(&m_cdrFile, &CdrFileFollower::lineRead, this, &CollectorEngine::handleFileLine);
    connect(&m_cdrFile, &CdrFileFollower::notice, this, [this](const QString &text) {
        log(QStringLiteral(", ") + text);
        emit linkState(linkStateText());
    });
    connect(&m_cdrFile, &CdrFileFollower::failed, this, [this](const QString &text) {
        log(QStringLiteral(", ") + text);
        emit memo(text);
        emit balloon(kTitle, text, true);
        emit linkState(text);
    });
}

CollectorEngine::~CollectorEngine() = default;

// Replaces the settings in memory and passes the parser its part. An open port or connection is
// left as it is; the new link and database values are read when one is next opened.
void CollectorEngine::setSettings(const CollectorSettings &settings)
{
    m_settings = settings;
    m_parser.setSettings(settings.parser);
}

// Only the figures go back to zero; lines waiting in the spool stay there, which is one reason why
// replaySpool keeps SpooledCount from going below zero.
void CollectorEngine::resetCounters()
{
    ProcessedCount = AddedCount = DuplicateCount = FailedCount = SpooledCount = 0;
}

QString CollectorEngine::countersText() const
{
    return QStringLiteral("Обработано: %1/Добавлено: %2 ").arg(ProcessedCount).arg(AddedCount);
}

void CollectorEngine::emitCounters()
{
    emit countersChanged(countersText());
}

void CollectorEngine::log(const QString &text)
{
    m_logs.smdr.tryDated(text); // a log that cannot be written: the signal still tells it
    // Texts begin with ", " because the log puts the date in front of them. The signal carries no
    // date, so ", Старт программы" is passed on as "Старт программы".
    emit logged(text.startsWith(QLatin1String(", ")) ? text.mid(2) : text);
}

void CollectorEngine::logStart()
{
    m_logs.smdr.tryLine(QString());
    log(QStringLiteral(", Старт программы"));
}

// --- database --------------------------------------------------------------------------

void CollectorEngine::checkDatabaseAfterTimeChange()
{
    const LogFile &log = m_logs.smdr;
    // Swallows a failing log write. It is also called from the last catch block, where an
    // exception would leave the method.
    const auto dated = [&log](const QString &text) {
        try {
            log.dated(text);
        } catch (...) {
        }
    };
    QString result;
    // The first try uses the open connection, or makes one, and has to get the time from the
    // server. An exception or false leads to the second try below, which drops the connection and
    // takes a successful connect as enough.
    auto now = [&] {
        if (!m_db.isConnected() && !m_db.connect(m_settings.connection))
            return false;
        result = m_db.ServerTimeText();
        return true;
    };
    try {
        if (now()) {
            log.line(QStringLiteral("Сообщение № 74-99. ИЗМЕНЕНО СИСТЕМНОЕ ВРЕМЯ КОМПЬЮТЕРА."));
            return;
        }
    } catch (const std::exception &) {
    }
    try {
        m_db.disconnect();
        QString error;
        if (m_db.connect(m_settings.connection, &error)) {
            log.line(QStringLiteral("Сообщение № 74-99. ИЗМЕНЕНО СИСТЕМНОЕ ВРЕМЯ КОМПЬЮТЕРА."));
            return;
        }
        dated(QStringLiteral(", Ошибка № 84-99,  ") + result + QStringLiteral(", ") + error);
    } catch (const std::exception &e) {
        dated(QStringLiteral(", Ошибка № 84-99,  ") + result + QStringLiteral(", ") + ErrorText(e));
    }
}

// Waits, connects, upgrades the schema and loads the template, in that order, since the template
// is read from that database. m_activated is set only at the end; while it is false, the next
// successful CheckConnection does the upgrade and the loading again through afterDatabaseAnswers.
bool CollectorEngine::connectActivate(int delayMs)
{
    // The delay applies only within 200 seconds of the system start. With delayMs 10000, an uptime
    // of 90000 waits and one of 500000 does not; an unknown uptime (-1) does not wait either.
    const qint64 uptime = MillisecondsSinceBoot();
    if (delayMs > 0 && uptime >= 0 && uptime < 200000)
        LightDelay(delayMs, &m_logs.smdr);
    QString error;
    if (!m_db.connect(m_settings.connection, &error)) {
        log(QStringLiteral(", Ошибка № 121 ") + error);
        emit notice(QStringLiteral("Brenvik"), QStringLiteral("Не удалось подключиться к серверу MYSQL.\r\n") + error);
        emit balloon(kTitle, QStringLiteral("Не удалось подключиться к серверу MYSQL.\r\n") + error, true);
        return false;
    }
    schema::UpgradeCollector(m_db);
    try {
        loadCurrentTemplate();
    } catch (const std::exception &e) {
        log(QStringLiteral(", Ошибка № 120 ") + ErrorText(e));
        emit notice(QStringLiteral("Ошибка"), QStringLiteral("Ошибка № 120 ") + ErrorText(e));
        return false;
    }
    m_activated = true;
    return true;
}

bool CollectorEngine::activateDatabase()
{
    const bool ready = connectActivate(m_settings.connectDelayMs());
    const QString name = m_settings.connection.database;
    if (ready) {
        log(QStringLiteral(", Активация базы данных"));
        emit memo(QStringLiteral("Data Base \"") + name + QStringLiteral("\" Подключение выполнено."));
    } else {
        log(QStringLiteral(", Ошибка активации базы данных"));
        emit memo(QStringLiteral("Ошибка: - Подключение к базе данных \"") + name +
                  QStringLiteral("\" не установлено."));
    }
    return ready;
}

void CollectorEngine::loadCurrentTemplate()
{
    QSqlQuery q = m_db.newQuery();
    m_db.OpenSql(q, QStringLiteral("select * from ats_template"), true);
    bool any = false;
    bool found = false;
    // A collector of its own PBX takes its template by make text; otherwise the current one.
    const QString own = m_settings.templateName;
    // The first matching row wins. found is tested before q.next(), so the query does not move on
    // once a template has been taken.
    while (!found && q.next()) {
        any = true;
        // With a name in the settings the "current" mark is not looked at: ats_name is trimmed and
        // compared without regard to case. With no name, the row whose current is 1 is taken.
        if (own.isEmpty()
                ? q.value(QStringLiteral("current")).toInt() == 1
                : q.value(QStringLiteral("ats_name")).toString().trimmed().compare(own, Qt::CaseInsensitive) == 0) {
            writeTemplate(q.record());
            found = true;
        }
    }
    q.finish();
    if (found) {
        log(QStringLiteral(", Запуск программы с шаблоном: \"") + m_template.ats_name + QLatin1Char('"'));
    } else if (any) {
        // Rows exist but none matches. For an empty table neither message appears, and in both
        // cases m_template stays as it was.
        log(QStringLiteral(", Запуск программы без шаблона"));
        emit notice(QStringLiteral("Проверка шаблона"), QStringLiteral(" Не установлен шаблон АТС  "));
    }
}

// Reads the row straight into m_template. If that fails, the parser is still given m_template as
// readRow left it, so that both hold the same template, and the error goes on to the caller with
// its kind kept.
void CollectorEngine::writeTemplate(const QSqlRecord &row)
{
    try {
        m_template.readRow(row);
    } catch (const std::exception &e) {
        m_parser.setTemplate(m_template);
        log(QStringLiteral(", Ошибка № 254 применения шаблона: ") + ErrorText(e));
        throw AppError(QStringLiteral("Ошибка № 254 ") + ErrorText(e), ErrorKindOf(e));
    }
    setCurrentTemplate(m_template);
}

// Each change of template has to come through here, because m_template.ats_name chooses the
// variant while the parser works from its own setting. writeTemplate passes m_template itself, so
// the assignment must bear self-assignment.
void CollectorEngine::setCurrentTemplate(const PbxTemplate &tpl)
{
    m_template = tpl;
    m_parser.setTemplate(tpl);
    // Lets reportNoTemplate speak again should the new name have no variant either.
    m_templateNotFoundTold = false;
    emit templateLoaded(QStringLiteral(" ") + tpl.ats_name);
}

// Runs a real query, because a connection can still count as open after the server has dropped it.
// error must point to a string; it is written only on failure.
bool CollectorEngine::pingDatabase(QString *error)
{
    if (!m_db.isConnected()) {
        *error = QStringLiteral("Нет соединения с сервером базы данных");
        return false;
    }
    QSqlQuery q = m_db.newQuery();
    if (!q.exec(QStringLiteral("select now()"))) {
        *error = Database::errorMessage(q.lastError());
        return false;
    }
    q.finish();
    return true;
}

bool CollectorEngine::CheckConnection()
{
    QString error;
    bool ok = pingDatabase(&error);
    if (!ok) {
        const QString before = m_db.currentServer();
        if (m_db.isConnected())
            m_db.disconnect();
        ok = m_db.connect(m_settings.connection, &error) && pingDatabase(&error);
        // With a host list (the nodes of a cluster) the log tells which server took over.
        if (ok && m_settings.connection.servers().size() > 1 && m_db.currentServer() != before)
            log(QStringLiteral(", Подключение к серверу ") + m_db.currentServer());
    }
    if (!ok) {
        log(QStringLiteral(", Нет подключения: ") + error);
        if (m_settings.serialMode() && m_serial.isOpen()) {
            m_serial.close();
            m_portClosedByCheck = true;
            m_supervision.start();
        }
        return false;
    }
    afterDatabaseAnswers();
    return true;
}

void CollectorEngine::afterDatabaseAnswers()
{
    // The serial port closed by a failed check (or not opened at start) opens again.
    if (m_linkStarted && m_settings.serialMode() && !m_serial.isOpen()) {
        QString error;
        if (m_serial.open(m_settings.serial, &error)) {
            m_portClosedByCheck = false;
            emit memo(QStringLiteral("Ком порт открыт"));
        } else if (error != m_lastReopenError) {
            // Told once per cause, not at every tick of the supervision.
            log(QStringLiteral(", Ошибка открытия КОМ порта при проверке подключения: ") + error);
            emit balloon(kTitle, QStringLiteral("Ошибка открытия КОМ порта при проверке подключения: \r\n") + error,
                         false);
        }
        m_lastReopenError = m_serial.isOpen() ? QString() : error;
    }
    // Started without a database: the schema and the template come as soon as it answers.
    if (!m_activated) {
        m_activated = true;
        schema::UpgradeCollector(m_db);
        try {
            loadCurrentTemplate();
            log(QStringLiteral(", Активация базы данных"));
        } catch (const std::exception &e) {
            m_activated = false;
            log(QStringLiteral(", Ошибка № 120 ") + ErrorText(e));
        }
    }
}

// --- link ------------------------------------------------------------------------------

bool CollectorEngine::InitComm()
{
    // The outcome matters little to the caller: startLink ignores the result and starts the timer
    // either way, so a port that failed here is tried again from afterDatabaseAnswers.
    const SerialSettings &s = m_settings.serial;
    const QString description = s.description();
    QString error;
    if (m_serial.open(s, &error)) {
        emit memo(QStringLiteral("Ком порт открыт"));
        return true;
    }
    log(QStringLiteral(", Ошибка № 100 открытия ком порта: ") + error + QStringLiteral(", ") + description);
    emit linkState(QStringLiteral("Ошибка порта № %1").arg(s.portNumber()));
    const QString message = QStringLiteral("Ошибка № 340-22 ") + error;
    log(QStringLiteral(", Ошибка № 101 применения настроек ком порта ") + message + QStringLiteral(", ") + description);
    emit linkState(QStringLiteral("Ошибка порта № %1").arg(s.portNumber()));
    emit memo(QStringLiteral("Ошибка № 101 применения параметров ком порта: \"") + message + QLatin1Char('"'));
    emit balloon(kTitle, QStringLiteral("Ошибка применения параметров ком порта: \"") + message + QLatin1Char('"'),
                 true);
    return false;
}

void CollectorEngine::startLink()
{
    m_linkStarted = true;
    m_reconnecting = false;
    if (m_settings.tcpMode()) {
        m_supervision.start();
        m_tcp.setup(m_settings.tcp);
        m_tcp.connectToPbx();
        emit memo(QStringLiteral("Порт: ") + m_settings.tcp.tcpPort + QStringLiteral(", Ok"));
        emit captionChanged(QStringLiteral("Phone Brenvik. порт: \"") + m_settings.tcp.tcpPort + QLatin1Char('"'));
    } else if (m_settings.linkKind() == LinkKind::TcpServer) {
        m_supervision.start();
        m_lastListenError.clear();
        startListening();
        emit captionChanged(QStringLiteral("Phone Brenvik. приём на порту: \"") + m_settings.tcp.listenPort +
                            QLatin1Char('"'));
    } else if (m_settings.linkKind() == LinkKind::CdrFile) {
        m_supervision.start();
        m_cdrFile.start(m_settings.cdrFile.path);
        emit memo(QStringLiteral("Файл: ") + m_settings.cdrFile.path);
        emit linkState(linkStateText());
        emit captionChanged(QStringLiteral("Phone Brenvik. файл: \"") + m_settings.cdrFile.path + QLatin1Char('"'));
    } else {
        InitComm();
        // A port that is closed is retried by the supervision when the database answers.
        m_supervision.start();
        emit captionChanged(QStringLiteral("Phone Brenvik. порт: \"%1\"").arg(m_settings.serial.portNumber()));
    }
}

void CollectorEngine::stopLink()
{
    m_linkStarted = false;
    m_reconnecting = false;
    m_supervision.stop();
    if (m_serial.isOpen()) {
        m_serial.close();
        emit memo(QStringLiteral("Ком порт закрыт (или не доступен)"));
    }
    m_tcp.disconnectFromPbx();
    m_listen.stop();
    m_cdrFile.stop();
}

void CollectorEngine::startListening()
{
    TcpSettings &t = m_settings.tcp;
    QString error;
    if (m_listen.setup(t, &error) && m_listen.listen(&error)) {
        if (!m_lastListenError.isEmpty() || !m_listen.isConnected()) {
            log(QStringLiteral(", Приём подключений АТС: ") + t.listenAddress + QLatin1Char(':') + t.listenPort);
            emit memo(QStringLiteral("Порт: ") + t.listenPort + QStringLiteral(", Ok"));
            emit linkState(linkStateText());
        }
        m_lastListenError.clear();
        return;
    }
    // Tried again by the supervision; told once per cause.
    if (error != m_lastListenError) {
        const QString text = QStringLiteral("Ошибка открытия порта для приёма подключений АТС: ") + error;
        log(QStringLiteral(", ") + text);
        emit balloon(kTitle, text, true);
        emit memo(text);
    }
    m_lastListenError = error;
    emit linkState(QStringLiteral("Нет приёма: ") + error);
}

QString CollectorEngine::linkStateText() const
{
    switch (m_settings.linkKind()) {
    case LinkKind::TcpClient:
        return m_tcp.isConnected() ? QStringLiteral("Подключено:") + m_tcp.peer() : QStringLiteral("Нет подключения");
    case LinkKind::TcpServer:
        return m_listen.isConnected() ? QStringLiteral("Подключено:") + m_listen.peer()
                                      : QStringLiteral("Ожидание подключения АТС, порт ") + m_settings.tcp.listenPort;
    case LinkKind::CdrFile:
        return m_cdrFile.isOpen() ? QStringLiteral("Файл: ") + m_cdrFile.path()
                                  : QStringLiteral("Нет файла: ") + m_settings.cdrFile.path;
    case LinkKind::Serial:
        break;
    }
    return m_serial.isOpen() ? QStringLiteral("ком %1 открыт").arg(m_settings.serial.portNumber())
                             : QStringLiteral("ком %1 закрыт").arg(m_settings.serial.portNumber());
}

quint64 CollectorEngine::currentConnection() const
{
    switch (m_settings.linkKind()) {
    case LinkKind::TcpClient:
        return m_tcp.connectionNumber();
    case LinkKind::TcpServer:
        return m_listen.connectionNumber();
    case LinkKind::CdrFile:
        return m_cdrFile.session();
    case LinkKind::Serial:
        break;
    }
    return 0;
}

void CollectorEngine::supervise()
{
    m_repeats.flush();
    // Lines that waited in memory go first; while they still wait, the link takes nothing.
    if (isHolding() && !retryHeld())
        return;
    if (m_settings.tcpMode()) {
        CheckConnection();
        if (m_linkStarted && m_tcp.isIdle()) {
            m_tcp.setup(m_settings.tcp);
            emit linkState(QStringLiteral("Подключено"));
            m_reconnecting = true;
            m_tcp.connectToPbx();
        }
    } else if (m_settings.linkKind() == LinkKind::TcpServer) {
        CheckConnection();
        if (m_linkStarted && !m_listen.isListening())
            startListening();
    } else if (m_settings.linkKind() == LinkKind::CdrFile) {
        CheckConnection();
    } else if (m_portClosedByCheck || !m_serial.isOpen() || !m_spool.isEmpty()) {
        CheckConnection();
    }
    if (!m_spool.isEmpty() && !m_loading && m_db.isConnected())
        replaySpool();
}

void CollectorEngine::shutdown()
{
    m_supervision.stop();
    stopLink();
    // A last try for the lines that waited in memory; those left were never answered.
    if (isHolding() && !retryHeld()) {
        const QString text = QStringLiteral("Строки, не принятые ни базой данных, ни очередью, не сохранены (АТС не "
                                            "получила подтверждения): %1")
                                 .arg(m_held.size());
        log(QStringLiteral(", ") + text);
        emit memo(text);
        for (const HeldLine &held : std::as_const(m_held))
            log(QStringLiteral(", Не сохранена ->") + held.line + QStringLiteral("<-"));
    }
    m_repeats.flush(true);
    log(QStringLiteral(", Завершение работы программы"));
}

// --- lines -----------------------------------------------------------------------------

void CollectorEngine::handleSerialLine(const QByteArray &raw)
{
    const QString line = cp1251::decode(raw);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return;
    try {
        emit lineSignal();
        // The line logs are passed over when they cannot be written (a full disk): the
        // line itself still goes to the database, the spool or the memory.
        if (line.size() >= 250) {
            const QString cut = line.left(120);
            m_logs.comPort.tryLine(cut);
            takeLine(cut, false);
        } else {
            m_logs.comPort.tryLine(line);
            emit lineShown(line);
            takeLine(line, false);
        }
    } catch (const std::exception &) {
        m_logs.cdr.tryDated(QStringLiteral(", Ошибка обработки строки \r\n") + trimmed);
        emit memo(QStringLiteral("Ошибка обработки строки \r\n") + trimmed);
    }
}

void CollectorEngine::handleSerialCut(const QByteArray &raw)
{
    // The bytes as received go to ComPort.log, so that nothing received is lost.
    m_logs.comPort.tryLine(cp1251::decode(raw));
    const QString text =
        QStringLiteral("Ошибка ком порта: %1 байт без признака конца строки, записаны в ComPort.log").arg(raw.size());
    // Garbage on the line comes in floods: logged with a count, not once per run.
    if (m_repeats.dated(QStringLiteral("serial-cut"), QStringLiteral(", ") + text)) {
        emit logged(text);
        emit memo(text);
    }
}

void CollectorEngine::handleTcpText(const QByteArray &raw)
{
    // The receive buffer ends at the first NUL byte.
    const qsizetype nul = raw.indexOf('\0');
    const QString text = cp1251::decode(nul < 0 ? raw : raw.left(nul));
    if (text.isEmpty())
        return;
    try {
        const QString trimmed = text.trimmed();
        // The line logs are passed over when they cannot be written (a full disk): the line
        // itself still goes to the database, the spool or the memory.
        if (!trimmed.isEmpty())
            m_logs.atsLog.tryLine(text);
        QString line;
        // A delimited record has its own acceptance: no fixed length, "=" allowed. Headers and
        // blocks shorter than the current template's shortest record go to trash.log.
        if (!(m_parser.currentTemplate().isDelimited() ? AcceptDelimitedText(text, &line)
                                                       : AcceptTcpText(text, &line, m_template.MinLineLength))) {
            if (trimmed.isEmpty())
                return;
            if (raw.size() >= kTcpPieceBytes && !raw.contains('\r') && !raw.contains('\n')) {
                // A run without line end cut into pieces (garbage on the link): it is in
                // atsLog.log already; smdr.log tells it with a count, not once per piece.
                const QString message =
                    QStringLiteral("Данные АТС без признака конца строки (%1 байт и более), записаны в atsLog.log")
                        .arg(raw.size());
                if (m_repeats.dated(QStringLiteral("tcp-garbage"), QStringLiteral(", ") + message))
                    emit logged(message);
                return;
            }
            m_logs.trash.tryLine(trimmed);
            return;
        }
        // Text after the line end (a PBX whose lines end otherwise than the setting says) is
        // no record of this block: refused, it goes to trash.log too, not dropped unnamed.
        const QString rest = text.mid(line.size() + 1).trimmed();
        if (!rest.isEmpty())
            m_logs.trash.tryLine(rest);
        emit lineShown(line);
        emit lineSignal();
        m_logs.real.tryLine(line);
        takeLine(line, true);
    } catch (const std::exception &e) {
        log(QStringLiteral(", Ошибка ..") + ErrorText(e));
    }
}

void CollectorEngine::handleFileLine(const QByteArray &raw)
{
    const QString line = cp1251::looksLikeUtf8(raw) ? QString::fromUtf8(raw) : cp1251::decode(raw);
    const quint64 session = m_cdrFile.session();
    if (line.trimmed().isEmpty()) {
        m_cdrFile.lineKept(session);
        return;
    }
    m_logs.atsLog.tryLine(line);
    if (line.size() > kMaxCdrLine) {
        log(QStringLiteral(", Строка файла записей о звонках длиннее %1 символов (%2), не загружена: ->")
                .arg(kMaxCdrLine)
                .arg(line.size()) +
            line.left(kMaxCdrLine) + QStringLiteral("...<-"));
        m_cdrFile.lineKept(session);
        return;
    }
    try {
        emit lineShown(line);
        emit lineSignal();
        m_logs.real.tryLine(line);
        takeLine(line, true);
    } catch (const std::exception &e) {
        // The line is in atsLog.log; the file is read on.
        log(QStringLiteral(", Ошибка ..") + ErrorText(e));
        m_cdrFile.lineKept(session);
    }
}

void CollectorEngine::takeLine(const QString &line, bool reply)
{
    const quint64 connection = reply ? currentConnection() : 0;
    const QDateTime received = QDateTime::currentDateTime();
    // Behind lines that wait in memory a line waits too: the order stays.
    if (!isHolding() && write_to_mysql(line, m_template.ats_name, received)) {
        if (reply)
            answerLine(connection);
        return;
    }
    m_held.append(HeldLine{line, received, reply, connection});
    if (m_held.size() == 1)
        startHolding();
}

void CollectorEngine::answerLine(quint64 connection)
{
    // The PBX of another connection never sent this line: it gets no reply for it. A line
    // of the followed file moves the file's kept position on.
    if (connection == m_tcp.connectionNumber())
        m_tcp.sendLine(cp1251::encode(m_settings.tcp.eol));
    else if (connection == m_listen.connectionNumber() && m_settings.tcp.listenReply)
        m_listen.sendLine(cp1251::encode(m_settings.tcp.eol));
    else if (connection == m_cdrFile.session())
        m_cdrFile.lineKept(connection);
}

void CollectorEngine::startHolding()
{
    m_tcp.setPaused(true);
    m_listen.setPaused(true);
    m_cdrFile.setPaused(true);
    m_serial.setHeld(true);
    const QString reason = m_keepError.isEmpty() ? QStringLiteral("нет места для строк") : m_keepError;
    const QString text = (m_unloggedFailure ? QStringLiteral("Строка с ошибкой не записывается в smdr.log (%1): "
                                                             "приём строк от АТС приостановлен, проверка каждые %2 с")
                                            : QStringLiteral("Строку не принимают ни база данных, ни очередь "
                                                             "\"smdr.spool\" (%1): приём строк от АТС приостановлен, "
                                                             "проверка каждые %2 с"))
                             .arg(reason)
                             .arg(m_supervision.interval() / 1000);
    log(QStringLiteral(", ") + text);
    emit memo(text);
    emit balloon(kTitle, text, true);
    emit linkState(QStringLiteral("Приём приостановлен: ") + reason);
    // The tries go on by themselves, whatever the link (a line may come from a test or a load too).
    if (!m_supervision.isActive())
        m_supervision.start();
}

bool CollectorEngine::retryHeld()
{
    while (!m_held.isEmpty()) {
        const HeldLine held = m_held.first();
        if (!write_to_mysql(held.line, m_template.ats_name, held.received))
            return false; // still nowhere: told once already, tried again at the next tick
        m_held.removeFirst();
        if (held.reply)
            answerLine(held.connection);
    }
    const QString text = QStringLiteral("Строки снова сохраняются: приём строк от АТС возобновлён");
    log(QStringLiteral(", ") + text);
    emit memo(text);
    emit balloon(kTitle, text, false);
    emit linkState(linkStateText());
    m_listen.setPaused(false);
    m_cdrFile.setPaused(false);
    m_tcp.setPaused(false);
    m_serial.setHeld(false);
    return true;
}

bool CollectorEngine::write_to_mysql(const QString &line, const QString &atsName, const QDateTime &receivedAt)
{
    const QDateTime received = receivedAt.isValid() ? receivedAt : QDateTime::currentDateTime();
    if (!m_loading && !m_replaying) {
        if (!CheckConnection() && !CheckConnection())
            return spoolLine(line, SpoolCause::DatabaseAway, {}, received);
        // Lines kept while the database was away go first.
        if (!m_spool.isEmpty()) {
            replaySpool();
            if (!m_spool.isEmpty())
                return spoolLine(line, SpoolCause::BehindWaiting, {}, received);
        }
    }
    if (m_loading && m_loadSpools)
        return spoolLine(line, SpoolCause::BehindWaiting, {}, received);
    return processLine(line, atsName, !m_replaying, received.date(), received) != LineEnd::Unkept;
}

void CollectorEngine::failUnspooled(const QString &line)
{
    ++FailedCount;
    failLine(line, QStringLiteral("Ошибка записи в очередь \"smdr.spool\": ") + m_keepError);
}

bool CollectorEngine::spoolLine(const QString &line, SpoolCause cause, const QString &error,
                                const QDateTime &receivedAt)
{
    QString writeError;
    const QDateTime received = receivedAt.isValid() ? receivedAt : QDateTime::currentDateTime();
    if (m_spool.append(line, received, &writeError)) {
        m_keepError.clear();
        m_unloggedFailure = false;
        ++SpooledCount;
        const QString queue = QStringLiteral("строка записана в очередь");
        const QString head = cause == SpoolCause::PassingError
                                 ? QStringLiteral("Временная ошибка сервера базы данных, ")
                             : cause == SpoolCause::BehindWaiting ? QStringLiteral("В очереди ждут строки, ")
                                                                  : QStringLiteral("Нет подключения к базе данных, ");
        log(QStringLiteral(", ") + head + queue + QStringLiteral(" \"smdr.spool\": ->") + line + QStringLiteral("<-") +
            error);
        emit memo(head + queue);
        return true;
    }
    m_keepError = writeError;
    m_unloggedFailure = false;
    return false;
}

bool CollectorEngine::failLine(const QString &line, const QString &message, QString *writeError)
{
    const QString text =
        QStringLiteral(", Строка не подходит для внесения в базу ->") + line + QStringLiteral("<-") + message;
    try {
        m_logs.smdr.dated(text);
    } catch (const std::exception &e) {
        if (writeError)
            *writeError = ErrorText(e);
        return false;
    }
    emit logged(text.mid(2));
    emit memo(QStringLiteral("Ошибка в строке: \r\n") + line + QStringLiteral("\r\nКод ошибки: ") + message);
    return true;
}

void CollectorEngine::reportNoTemplate()
{
    if (m_templateNotFoundTold)
        return;
    // Without this flag each line of a long file would raise the same message; setCurrentTemplate
    // clears it.
    m_templateNotFoundTold = true;
    emit templateNotFound(kNoTemplate);
}

CollectorEngine::LineEnd CollectorEngine::processLine(const QString &line, const QString &atsName, bool spoolOnLoss,
                                                      const QDate &today, const QDateTime &received)
{
    ++ProcessedCount;
    // A line that cannot be stored is given up only once its entry is in smdr.log. When not
    // even that can be written, a line of the link is not answered but held (Unkept), and a
    // spooled line stays in the spool (Waits), until the entry can be written.
    const auto failed = [&](const QString &message) {
        QString error;
        if (failLine(line, message, &error)) {
            ++FailedCount;
            return LineEnd::Failed;
        }
        --ProcessedCount;
        m_keepError = error;
        m_unloggedFailure = true;
        return spoolOnLoss ? LineEnd::Unkept : LineEnd::Waits;
    };
    const MakeVariant variant =
        m_parser.currentTemplate().isDelimited() ? MakeVariant::Delimited : MakeVariantOf(atsName);
    if (variant == MakeVariant::None) {
        reportNoTemplate();
        // Spooled lines wait until a template is chosen; a line of the link is a failed line
        // (its make names no known PBX), never answered and forgotten without a word.
        const LineEnd end = spoolOnLoss ? failed(kNoTemplate) : LineEnd::NoTemplate;
        emitCounters();
        return end;
    }
    ParsedLine parsed = m_parser.parse(line, variant, today);
    for (const ParseNote &note : std::as_const(parsed.notes)) {
        if (!note.log.isEmpty())
            log(note.log);
        if (!note.memo.isEmpty())
            emit memo(note.memo);
    }
    if (parsed.outcome == ParsedLine::Outcome::Skipped)
        return LineEnd::Skipped;
    LineEnd end = LineEnd::Failed;
    if (parsed.outcome == ParsedLine::Outcome::Failed) {
        end = failed(parsed.error);
        if (end != LineEnd::Failed)
            return end;
    } else {
        const ParsedLine original = parsed;
        for (int attempt = 1;; ++attempt) {
            try {
                parsed = original;
                QStringList memoLines;
                const CallStore::Result result = m_store.store(line, parsed, variant, m_settings.parser, &memoLines);
                for (const QString &m : std::as_const(memoLines))
                    emit memo(m);
                if (result == CallStore::Result::Skipped)
                    return LineEnd::Skipped;
                if (result == CallStore::Result::Stored) {
                    ++AddedCount;
                    end = LineEnd::Stored;
                } else {
                    ++DuplicateCount;
                    end = LineEnd::Duplicate;
                }
                break;
            } catch (const std::exception &e) {
                // The server went away during the line and another one of the host list (the
                // next node of a cluster) answers: the line goes there once more. Should the
                // lost server have stored it after all, the duplicate test tells it apart.
                QString lost;
                if (attempt == 1 && !pingDatabase(&lost) && CheckConnection())
                    continue;
                // The database went away during the line, or refused it for a cause that
                // passes (a lock, a cluster node not ready, a server shutting down): the
                // line waits in the spool, and the lines after it go behind it.
                const bool away = !CheckConnection();
                if (away || IsPassingFailure(e)) {
                    --ProcessedCount;
                    if (m_loading)
                        m_loadSpools = true;
                    if (spoolOnLoss) {
                        if (!spoolLine(line, away ? SpoolCause::DatabaseAway : SpoolCause::PassingError,
                                       away ? QString() : ErrorText(e), received))
                            return LineEnd::Unkept;
                    } else if (!away)
                        log(QStringLiteral(", Временная ошибка сервера базы данных, строка остаётся в очереди "
                                           "\"smdr.spool\": ->") +
                            line + QStringLiteral("<-") + ErrorText(e));
                    return LineEnd::Waits;
                }
                end = failed(ErrorText(e));
                if (end != LineEnd::Failed)
                    return end;
                break;
            }
        }
    }
    emitCounters();
    return end;
}

// Returns the number of lines finished with, whether stored, duplicate, skipped or failed.
// m_replaying bars a second replay inside this one and makes write_to_mysql leave out its own
// check and replay.
int CollectorEngine::replaySpool()
{
    if (m_replaying || m_spool.isEmpty())
        return 0;
    m_replaying = true;
    log(QStringLiteral(", Запись строк из очереди \"smdr.spool\": %1").arg(m_spool.waitingCount()));
    // A chunk at a time, its handled lines dropped before the next one is read: memory stays
    // the same however long the spool, and a line stored before a crash or a lost database
    // is at worst stored again (a duplicate), never lost.
    int handled = 0;
    bool stopped = false;
    QString error;
    while (!stopped) {
        const QList<Spool::Entry> chunk = m_spool.next(kReplayChunk);
        int done = 0;
        for (const Spool::Entry &entry : chunk) {
            // A line kept without its time (older spool files) is read as of today.
            const QDate received =
                entry.received.isValid() ? entry.received.toLocalTime().date() : QDate::currentDate();
            // The date of receipt stands in for today, so a line kept on 31 December and replayed
            // on 2 January is read as of 31 December.
            const LineEnd end = processLine(entry.line, m_template.ats_name, false, received);
            // Without a template nothing can be read: the lines wait until one is chosen.
            if (end == LineEnd::NoTemplate)
                --ProcessedCount;
            // The entry is not counted in done, so it stays at the head of the spool and the ones
            // behind it keep their places.
            if (end == LineEnd::Waits || end == LineEnd::NoTemplate) {
                stopped = true;
                break;
            }
            // A failed line counts as done too: its text is in the log, and keeping it would block
            // the lines behind it.
            ++done;
        }
        // A read position that cannot be kept stops the replay, or the same chunk would come again.
        if (!m_spool.dropFirst(done, &error)) {
            log(QStringLiteral(", Ошибка записи очереди \"smdr.spool\": ") + error);
            stopped = true;
        }
        handled += done;
        // The spool can hold lines from an earlier run that this counter never saw: with 3 counted
        // and 10 done it becomes 0, not -7.
        SpooledCount = std::max(0, SpooledCount - done);
        // The loop ends at an empty read: 2500 waiting lines come as 1000, 1000, 500 and then
        // nothing.
        if (chunk.isEmpty())
            break;
    }
    // Lines left waiting: the handled ones leave the file once they take half of it.
    if (stopped && !m_spool.compact(&error))
        log(QStringLiteral(", Ошибка записи очереди \"smdr.spool\": ") + error);
    m_replaying = false;
    return handled;
}

// --- text file -------------------------------------------------------------------------

CollectorEngine::LoadResult CollectorEngine::loadTextFile(const QString &path)
{
    // Reads the whole file into memory, splits it and hands it on in chunks. A file that cannot be
    // opened returns with error set, one without lines with empty set, and both before a counter
    // or flag is touched.
    LoadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    result.opened = true;
    const QByteArray bytes = file.readAll();
    file.close();
    const QString text = cp1251::looksLikeUtf8(bytes) ? QString::fromUtf8(bytes) : cp1251::decode(bytes);
    const QStringList lines = SavedFileLines(text);
    if (lines.isEmpty()) {
        result.empty = true;
        emit notice(QStringLiteral("Загрузка данных"), QStringLiteral("Файл пуст"));
        return result;
    }

    // The counters are running totals shared with the link, so the load's share is the difference
    // at the end. Lines that arrive over the link during the load are part of it.
    const int processed0 = ProcessedCount, added0 = AddedCount, duplicates0 = DuplicateCount, failed0 = FailedCount,
              spooled0 = SpooledCount;
    m_stop = false;
    // From here until it is cleared, supervise starts no replay and write_to_mysql makes no check
    // of its own.
    m_loading = true;
    m_loadSpools = false;
    QStringList chunk;
    auto flush = [&] {
        processChunk(chunk, result);
        chunk.clear();
        emitCounters();
        // Lets the window, the timer and the link run between chunks, which is why the load flags
        // are needed. Without an application object there are no events to process.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    };
    int lineNumber = 0;
    for (const QString &line : std::as_const(lines)) {
        // Counted before the blank test, so that the number in the log is the line's real place in
        // the file.
        ++lineNumber;
        if (line.trimmed().isEmpty())
            continue;
        // 200 characters are still loaded, 201 are not. Such a line goes into skipped and not into
        // the processed count.
        if (line.size() > kMaxFileLine) {
            ++result.skipped;
            log(QStringLiteral(", Строка %1 файла длиннее %2 символов (%3), не загружена: ->")
                    .arg(lineNumber)
                    .arg(kMaxFileLine)
                    .arg(line.size()) +
                line.left(kMaxFileLine) + QStringLiteral("...<-"));
            continue;
        }
        chunk << line;
        // 1200 usable lines give two flushes of 500 here and one of 200 after the loop. m_stop is
        // looked at after each flush, so a stop takes effect between chunks, never inside one.
        if (chunk.size() >= kLoadChunk) {
            flush();
            if (m_stop)
                break;
        }
    }
    if (!chunk.isEmpty() && !m_stop)
        flush();
    // Copied before m_stop is reset below.
    result.stopped = m_stop;
    m_loading = false;
    m_stop = false;
    m_loadSpools = false;
    result.processed = ProcessedCount - processed0;
    result.added = AddedCount - added0;
    result.duplicates = DuplicateCount - duplicates0;
    result.failed = FailedCount - failed0;
    result.spooled = SpooledCount - spooled0;
    emit notice(
        QStringLiteral("Загрузка данных"),
        QStringLiteral("Данные текстового файла загружены в базу данных.\r\nНе загруженные данные записаны в файл "
                       "\"notInserted.log\"\r\nОбработано строк: %1, добавлено: %2, пропущено строк длиннее %3 "
                       "символов: %4")
            .arg(result.processed)
            .arg(result.added)
            .arg(kMaxFileLine)
            .arg(result.skipped));
    return result;
}

void CollectorEngine::processChunk(const QStringList &lines, LoadResult &)
{
    const QString atsName = m_template.ats_name;
    const MakeVariant variant =
        m_parser.currentTemplate().isDelimited() ? MakeVariant::Delimited : MakeVariantOf(atsName);
    const QDate today = QDate::currentDate();
    QList<CallStore::Item> items;
    for (const QString &line : lines) {
        if (m_loadSpools) {
            if (!spoolLine(line, SpoolCause::BehindWaiting))
                failUnspooled(line);
            emit lineShown(line);
            continue;
        }
        ++ProcessedCount;
        if (variant == MakeVariant::None) {
            reportNoTemplate();
            emit lineShown(line);
            continue;
        }
        CallStore::Item item;
        item.line = line;
        item.variant = variant;
        item.parsed = m_parser.parse(line, variant, today);
        for (const ParseNote &note : std::as_const(item.parsed.notes)) {
            if (!note.log.isEmpty())
                log(note.log);
            if (!note.memo.isEmpty())
                emit memo(note.memo);
        }
        if (item.parsed.outcome == ParsedLine::Outcome::Failed) {
            ++FailedCount;
            failLine(line, item.parsed.error);
        } else if (item.parsed.outcome == ParsedLine::Outcome::Parsed) {
            items.append(std::move(item));
        }
        emit lineShown(line);
    }
    if (items.isEmpty())
        return;
    if (m_store.storeBatch(items, m_settings.parser)) {
        for (const CallStore::Item &item : std::as_const(items)) {
            for (const QString &m : item.memo)
                emit memo(m);
            if (item.result == CallStore::Result::Stored)
                ++AddedCount;
            else if (item.result == CallStore::Result::Duplicate)
                ++DuplicateCount;
        }
        return;
    }
    // One by one, so that every failure is told with its line.
    for (CallStore::Item &item : items) {
        if (m_loadSpools) {
            --ProcessedCount;
            if (!spoolLine(item.line, SpoolCause::BehindWaiting))
                failUnspooled(item.line);
            continue;
        }
        try {
            QStringList memoLines;
            const CallStore::Result result =
                m_store.store(item.line, item.parsed, item.variant, m_settings.parser, &memoLines);
            for (const QString &m : std::as_const(memoLines))
                emit memo(m);
            if (result == CallStore::Result::Stored)
                ++AddedCount;
            else if (result == CallStore::Result::Duplicate)
                ++DuplicateCount;
        } catch (const std::exception &e) {
            // The database away, or a refusal that passes: this line and the rest of the
            // load wait in the spool, in their order.
            const bool away = !CheckConnection();
            if (away || IsPassingFailure(e)) {
                m_loadSpools = true;
                --ProcessedCount;
                if (!spoolLine(item.line, away ? SpoolCause::DatabaseAway : SpoolCause::PassingError,
                               away ? QString() : ErrorText(e)))
                    failUnspooled(item.line);
            } else {
                ++FailedCount;
                failLine(item.line, ErrorText(e));
            }
        }
    }
}

} // namespace collection
