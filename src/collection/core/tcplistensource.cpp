#include "collection/core/tcplistensource.h"

#include "collection/core/linkcounter.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <sys/socket.h>

namespace collection {

namespace {

constexpr qint64 kReadBufferBytes = 64 * 1024;
// How long a stopping link reads on what the PBX still sends.
constexpr qint64 kCloseWaitMs = 500;

} // namespace

TcpListenSource::TcpListenSource(QObject *parent) : QObject(parent)
{
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, [this] { emit noData(m_noDataMinutes); });
    connect(&m_server, &QTcpServer::newConnection, this, &TcpListenSource::takeConnection);
}

TcpListenSource::~TcpListenSource()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
    }
}

bool TcpListenSource::setup(TcpSettings &settings, QString *error)
{
    QString normalized;
    m_splitter.setLineEnd(LineEndOf(settings.eol, m_splitter.lineEnd(), &normalized));
    settings.eol = normalized;
    m_noDataMinutes = settings.noDataMinutes;
    m_setupError.clear();
    const QString address = settings.listenAddress.trimmed();
    m_address = address.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(address);
    bool ok = false;
    const uint port = settings.listenPort.trimmed().toUInt(&ok);
    m_port = ok && port >= 1 && port <= 65535 ? quint16(port) : 0;
    m_allowed.clear();
    const QString peers = settings.allowedPeers.trimmed().isEmpty() ? settings.ipAddress : settings.allowedPeers;
    for (const QString &item : peers.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts)) {
        const QPair<QHostAddress, int> subnet = item.contains(QLatin1Char('/'))
                                                    ? QHostAddress::parseSubnet(item)
                                                    : QPair<QHostAddress, int>(QHostAddress(item), -1);
        if (subnet.first.isNull()) {
            m_setupError = QStringLiteral("Неверный адрес АТС в списке разрешённых: \"") + item + QLatin1Char('"');
            break;
        }
        m_allowed.append(subnet);
    }
    if (m_setupError.isEmpty() && m_address.isNull())
        m_setupError = QStringLiteral("Неверный адрес для приёма: \"") + address + QLatin1Char('"');
    else if (m_setupError.isEmpty() && m_port == 0)
        m_setupError = QStringLiteral("Неверный номер TCP порта для приёма: \"") + settings.listenPort.trimmed() +
                       QLatin1Char('"');
    else if (m_setupError.isEmpty() && m_allowed.isEmpty())
        m_setupError = QStringLiteral("Не указаны адреса АТС, которым разрешено подключаться");
    if (error)
        *error = m_setupError;
    return m_setupError.isEmpty();
}

bool TcpListenSource::listen(QString *error)
{
    QString failure = m_setupError;
    if (failure.isEmpty() && !m_server.isListening() && !m_server.listen(m_address, m_port))
        failure = m_server.errorString();
    if (error)
        *error = failure;
    return failure.isEmpty();
}

void TcpListenSource::stop()
{
    m_server.close();
    m_silence.stop();
    if (m_socket) {
        // What the PBX has sent already is still handed on, as the client link does: the
        // collector ends its own direction and reads what comes until the PBX hangs up
        // too or kCloseWaitMs have passed (or the lines cannot be kept any more).
        if (m_socket->state() == QAbstractSocket::ConnectedState && !m_paused) {
            m_socket->flush();
            ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
            QElapsedTimer waited;
            waited.start();
            while (m_socket && m_socket->state() == QAbstractSocket::ConnectedState &&
                   waited.elapsed() < kCloseWaitMs) {
                readAvailable();
                if (m_paused || !m_socket ||
                    !m_socket->waitForReadyRead(int(std::max<qint64>(1, kCloseWaitMs - waited.elapsed()))))
                    break;
            }
        }
        if (!m_socket)
            return;
        readAvailable();
        const QByteArray rest = m_splitter.takeRest();
        if (!rest.isEmpty())
            m_waiting << rest;
        handOn();
        drop(m_socket);
    }
}

bool TcpListenSource::allowed(const QHostAddress &address) const
{
    const QHostAddress peer(address.toIPv4Address() && address.protocol() == QAbstractSocket::IPv6Protocol
                                ? QHostAddress(address.toIPv4Address())
                                : address);
    for (const auto &entry : m_allowed) {
        if (entry.second < 0 ? peer.isEqual(entry.first, QHostAddress::ConvertV4MappedToIPv4)
                             : peer.isInSubnet(entry.first, entry.second))
            return true;
    }
    return false;
}

void TcpListenSource::takeConnection()
{
    while (QTcpSocket *incoming = m_server.nextPendingConnection()) {
        const QString who = incoming->peerAddress().toString();
        if (!allowed(incoming->peerAddress())) {
            incoming->abort();
            incoming->deleteLater();
            emit refused(who, QStringLiteral("адрес не в списке разрешённых"));
            continue;
        }
        bool replaced = false;
        if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
            if (!m_socket->peerAddress().isEqual(incoming->peerAddress(), QHostAddress::ConvertV4MappedToIPv4)) {
                incoming->abort();
                incoming->deleteLater();
                emit refused(who, QStringLiteral("подключена другая АТС (") + m_socket->peerAddress().toString() +
                                      QLatin1Char(')'));
                continue;
            }
            // The same PBX again: it counts the old connection dead. What it sent there is
            // kept, also what is still on its way into the socket.
            m_socket->waitForReadyRead(0);
            m_waiting << m_splitter.feed(m_socket->readAll());
            const QByteArray rest = m_splitter.takeRest();
            if (!rest.isEmpty())
                m_waiting << rest;
            drop(m_socket);
            replaced = true;
        } else if (m_socket) {
            drop(m_socket);
        }
        m_socket = incoming;
        m_socket->setReadBufferSize(kReadBufferBytes);
        m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        m_connectionNumber = NextLinkConnection();
        m_splitter.takeRest();
        connect(m_socket, &QTcpSocket::readyRead, this, &TcpListenSource::readAvailable);
        connect(m_socket, &QTcpSocket::disconnected, this, [this, socket = m_socket.data()] {
            if (socket != m_socket)
                return;
            readAvailable();
            const QByteArray rest = m_splitter.takeRest();
            if (!rest.isEmpty())
                m_waiting << rest;
            handOn();
            m_silence.stop();
            emit disconnected();
        });
        if (m_noDataMinutes > 0)
            m_silence.start(m_noDataMinutes * 60000);
        emit accepted(peer(), replaced);
        handOn();
        readAvailable();
    }
}

void TcpListenSource::drop(QTcpSocket *socket)
{
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (socket == m_socket)
        m_socket.clear();
}

void TcpListenSource::sendLine(const QByteArray &text)
{
    if (isConnected())
        m_socket->write(text + m_splitter.lineEnd());
}

QString TcpListenSource::peer() const
{
    return m_socket ? m_socket->peerAddress().toString() + QLatin1Char('-') + QString::number(m_socket->peerPort())
                    : QString();
}

void TcpListenSource::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (!paused)
        QMetaObject::invokeMethod(this, &TcpListenSource::readAvailable, Qt::QueuedConnection);
}

void TcpListenSource::readAvailable()
{
    if (!m_paused && m_waiting.isEmpty() && m_socket && m_socket->bytesAvailable() > 0) {
        m_silence.stop();
        m_waiting << m_splitter.feed(m_socket->readAll());
    }
    handOn();
}

void TcpListenSource::handOn()
{
    while (!m_paused && !m_waiting.isEmpty()) {
        emit textReceived(m_waiting.takeFirst());
        if (m_waiting.isEmpty() && !m_paused && m_socket && m_socket->bytesAvailable() > 0)
            m_waiting << m_splitter.feed(m_socket->readAll());
    }
}

} // namespace collection
