#include "collection/core/tcpsource.h"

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
    connect(&m_socket, &QTcpSocket::readyRead, this, &TcpSource::readAvailable);
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_connecting = false;
        ++m_connectionNumber;
        m_socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        emit connected();
    });
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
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

void TcpSource::readAvailable()
{
    // Nothing more is read while earlier pieces wait: what the memory holds stays bounded.
    if (!m_paused && m_waiting.isEmpty() && m_socket.bytesAvailable() > 0)
        m_waiting << m_splitter.feed(m_socket.readAll());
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
