#include "collection/core/tcpsource.h"

#include "collection/core/linkcounter.h"

#include <QElapsedTimer>

#include <sys/socket.h>

namespace collection {

namespace {

// How long a closing link waits for the PBX to hang up after the collector's side ended.
constexpr qint64 kCloseWaitMs = 500;
// What the socket takes from the system at most while its lines are not read: beyond it
// the data stays in the system's buffers and the PBX's.
constexpr qint64 kReadBufferBytes = 64 * 1024;

} // namespace

TcpSource::TcpSource(QObject *parent) : QObject(parent)
{
    m_socket.setReadBufferSize(kReadBufferBytes);
    m_loginTimer.setSingleShot(true);
    m_silence.setSingleShot(true);
    m_silence.setParent(this); // found by the link's tests, which make it run out
    connect(&m_loginTimer, &QTimer::timeout, this, [this] { applyLogin(m_login.expire()); });
    connect(&m_silence, &QTimer::timeout, this, [this] { emit noData(m_noDataMinutes); });
    connect(&m_socket, &QTcpSocket::readyRead, this, &TcpSource::readAvailable);
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_connecting = false;
        m_connectionNumber = NextLinkConnection();
        m_socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        if (m_noDataMinutes > 0)
            m_silence.start(m_noDataMinutes * 60000);
        m_login.start(m_loginSettings);
        emit connected();
        if (m_login.inProgress())
            m_loginTimer.start(m_login.timerMs());
    });
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        m_silence.stop();
        m_loginTimer.stop();
        if (m_login.inProgress()) {
            // The PBX hung up before the login was through (many do after a wrong password).
            m_login.reset();
            emit disconnected(0);
            emit loginFailed(QStringLiteral("АТС закрыла соединение до окончания входа"));
            return;
        }
        const QByteArray rest = m_splitter.takeRest();
        if (!rest.isEmpty())
            m_waiting << rest;
        handOn();
        const int code = m_socket.error() == QAbstractSocket::RemoteHostClosedError ||
                                 m_socket.error() == QAbstractSocket::UnknownSocketError
                             ? 0
                             : int(m_socket.error());
        emit disconnected(code);
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_connecting) {
            m_connecting = false;
            emit connectFailed(m_socket.errorString());
        }
    });
}

TcpSource::~TcpSource()
{
    // The socket outlives the other members: no signal of it may reach them.
    m_socket.disconnect(this);
    m_socket.abort();
}

bool TcpSource::setup(TcpSettings &settings, QString *error)
{
    QString normalized;
    m_splitter.setLineEnd(LineEndOf(settings.eol, m_splitter.lineEnd(), &normalized));
    settings.eol = normalized;
    m_loginSettings = settings.login;
    m_noDataMinutes = settings.noDataMinutes;
    m_host = settings.ipAddress.trimmed();
    bool ok = false;
    const uint port = settings.tcpPort.trimmed().toUInt(&ok);
    m_port = ok && port >= 1 && port <= 65535 ? quint16(port) : 0;
    m_setupError.clear();
    if (m_host.isEmpty())
        m_setupError = QStringLiteral("Не указан адрес АТС");
    else if (m_port == 0)
        m_setupError = QStringLiteral("Неверный номер TCP порта: \"") + settings.tcpPort.trimmed() + QLatin1Char('"');
    if (error)
        *error = m_setupError;
    return m_setupError.isEmpty();
}

void TcpSource::connectToPbx()
{
    if (!m_setupError.isEmpty()) {
        if (!isIdle())
            m_socket.abort();
        emit connectFailed(m_setupError);
        return;
    }
    if (!isIdle())
        m_socket.abort();
    m_splitter.takeRest();
    m_connecting = true;
    m_socket.connectToHost(m_host, m_port);
}

void TcpSource::disconnectFromPbx()
{
    m_connecting = false;
    m_loginTimer.stop();
    m_silence.stop();
    m_login.reset();
    if (m_socket.state() == QAbstractSocket::ConnectedState && !m_paused) {
        // Lines the PBX has sent already may still wait in the socket, unread by the event
        // loop (a stop or a database outage keeps it busy), or be on their way: closing at
        // once would throw them away. The collector ends its own direction first and hands
        // on what still comes until the PBX hangs up too, or kCloseWaitMs have passed.
        m_socket.flush();
        ::shutdown(int(m_socket.socketDescriptor()), SHUT_WR);
        // The read buffer is drained as it goes, so that a PBX sending more than it holds
        // is read on; should the lines stop being kept meanwhile (pause), the rest stays unread.
        QElapsedTimer waited;
        waited.start();
        while (m_socket.state() == QAbstractSocket::ConnectedState && waited.elapsed() < kCloseWaitMs) {
            readAvailable();
            if (m_paused || !m_socket.waitForReadyRead(int(std::max<qint64>(1, kCloseWaitMs - waited.elapsed()))))
                break;
        }
        readAvailable();
    }
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.disconnectFromHost();
    else
        m_socket.abort();
}

void TcpSource::sendLine(const QByteArray &text)
{
    if (isConnected())
        m_socket.write(text + m_splitter.lineEnd());
}

QString TcpSource::peer() const
{
    return m_socket.peerAddress().toString() + QLatin1Char('-') + QString::number(m_socket.peerPort());
}

void TcpSource::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (!paused)
        QMetaObject::invokeMethod(this, &TcpSource::readAvailable, Qt::QueuedConnection);
}

void TcpSource::applyLogin(const LoginExchange::Output &out)
{
    for (const QByteArray &answer : out.send)
        sendLine(answer);
    if (m_login.state() == LoginExchange::State::Failed) {
        failLogin();
        return;
    }
    if (m_login.state() == LoginExchange::State::Done) {
        m_loginTimer.stop();
        emit loggedIn();
        if (!out.data.isEmpty()) {
            m_silence.stop();
            m_waiting << m_splitter.feed(out.data);
        }
        handOn();
        return;
    }
    if (out.restartTimer)
        m_loginTimer.start(m_login.timerMs());
}

void TcpSource::failLogin()
{
    const QString reason = m_login.failure();
    m_loginTimer.stop();
    m_login.reset();
    m_socket.abort();
    emit loginFailed(reason);
}

void TcpSource::readAvailable()
{
    if (m_login.inProgress()) {
        if (m_socket.bytesAvailable() > 0)
            applyLogin(m_login.feed(m_socket.readAll()));
        if (m_login.inProgress() || !m_socket.isOpen())
            return;
    }
    // Nothing more is read while earlier pieces wait: what the memory holds stays bounded.
    if (!m_paused && m_waiting.isEmpty() && m_socket.bytesAvailable() > 0) {
        m_silence.stop();
        m_waiting << m_splitter.feed(m_socket.readAll());
    }
    handOn();
}

void TcpSource::handOn()
{
    // Each piece may pause the link (the receiver could not keep it): the rest waits.
    while (!m_paused && !m_waiting.isEmpty()) {
        emit textReceived(m_waiting.takeFirst());
        if (m_waiting.isEmpty() && !m_paused && m_socket.bytesAvailable() > 0)
            m_waiting << m_splitter.feed(m_socket.readAll());
    }
}

} // namespace collection
