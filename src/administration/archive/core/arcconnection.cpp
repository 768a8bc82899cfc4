#include "administration/archive/core/arcconnection.h"

#include "administration/archive/core/arcauth.h"
#include "shared/core/cp1251.h"

#include <QPointer>
#include <QTcpSocket>

namespace archive {

ArcConnection::ArcConnection(QObject *parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ArcConnection::onTimeout);
    connect(m_socket, &QTcpSocket::connected, this, &ArcConnection::onConnected);
    connect(m_socket, &QTcpSocket::disconnected, this, &ArcConnection::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &ArcConnection::onError);
    connect(m_socket, &QTcpSocket::readyRead, this, &ArcConnection::onReadyRead);
}

ArcConnection::~ArcConnection()
{
    // No signals to a window that is being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

bool ArcConnection::open(const QString &host, quint16 port)
{
    if (m_state != State::NotConnected || !ArcKeyProblem(m_key).isEmpty())
        return false;
    // A connection closed a moment ago may still be sending its last bytes.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    m_reader = ArcFrameReader();
    m_state = State::Connecting;
    m_timer.start(m_timeoutMs);
    m_clientNonce.clear();
    m_serverNonce.clear();
    m_socket->connectToHost(host, port);
    return true;
}

bool ArcConnection::send(qint32 code, const QString &text)
{
    if (m_state != State::Connected || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const QByteArray bytes = EncodeMessage(code, text);
    return m_socket->write(bytes) == bytes.size();
}

void ArcConnection::close()
{
    m_timer.stop();
    const bool wasConnected = m_state == State::Connected;
    m_state = State::NotConnected;
    m_serverNonce.clear();
    if (!wasConnected) {
        m_socket->abort();
        return;
    }
    // The bytes already written still go out; nothing more is read or sent.
    m_socket->disconnectFromHost();
    emit disconnected();
}

void ArcConnection::onConnected()
{
    // The time-out goes on: the login belongs to opening.
    m_state = State::LoggingIn;
    m_clientNonce = NewArcNonce();
    m_socket->write(EncodeMessage(ArcMessage{cmdAuthHello, ArcHexText(m_clientNonce)}));
}

bool ArcConnection::loginStep(const ArcMessage &message)
{
    switch (message.code) {
    case cmdAuthHello: {
        const std::optional<QByteArray> nonce = ParseArcHex(message.text, ArcNonceBytes);
        if (!m_serverNonce.isEmpty() || !nonce) {
            failLogin(QStringLiteral("неверный ответ сервера архивации при входе по ключу"));
            return false;
        }
        m_serverNonce = *nonce;
        m_socket->write(
            EncodeMessage(ArcMessage{cmdAuthProof, ArcHexText(ClientProof(m_key, m_serverNonce, m_clientNonce))}));
        return true;
    }
    case cmdAuthProof: {
        const std::optional<QByteArray> proof = ParseArcHex(message.text, ArcProofBytes);
        if (m_serverNonce.isEmpty() || !proof ||
            !ArcProofsEqual(ServerProof(m_key, m_clientNonce, m_serverNonce), *proof)) {
            failLogin(QStringLiteral("сервер не подтвердил, что знает ключ: на этом адресе другой сервер "
                                     "или у него другой ключ"));
            return false;
        }
        m_timer.stop();
        m_serverNonce.clear();
        m_state = State::Connected;
        emit connected();
        return true;
    }
    case rplAuthRefused:
        failLogin(cp1251::decode(message.text).trimmed());
        return false;
    default:
        // A text the server sends unasked (busy, closing) is shown as any reply.
        emit messageReceived(message);
        return true;
    }
}

void ArcConnection::failLogin(const QString &text)
{
    m_timer.stop();
    m_state = State::NotConnected;
    m_serverNonce.clear();
    m_socket->abort();
    emit loginFailed(text);
}

void ArcConnection::onDisconnected()
{
    m_timer.stop();
    const bool wasConnected = m_state == State::Connected;
    m_state = State::NotConnected;
    if (wasConnected)
        emit disconnected();
}

void ArcConnection::onError()
{
    // After close() the socket's last words are of no interest.
    if (m_state == State::NotConnected)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    // The server closing the connection is a plain disconnect, told by disconnected().
    if (error == QAbstractSocket::RemoteHostClosedError && m_state == State::Connected)
        return;
    const QString text = m_socket->errorString();
    const bool wasConnected = m_state == State::Connected;
    m_timer.stop();
    m_state = State::NotConnected;
    m_socket->abort();
    QPointer<ArcConnection> alive(this);
    emit failed(text);
    if (alive && wasConnected)
        emit disconnected();
}

void ArcConnection::onReadyRead()
{
    m_reader.append(m_socket->readAll());
    // A handler may close the connection or destroy its owner while a reply is delivered.
    QPointer<ArcConnection> alive(this);
    while (alive && (m_state == State::Connected || m_state == State::LoggingIn)) {
        std::optional<ArcMessage> message = m_reader.next();
        if (!message)
            break;
        if (m_state == State::LoggingIn) {
            if (!loginStep(*message))
                return;
            continue;
        }
        emit messageReceived(*message);
    }
    if (alive && m_reader.broken() && (m_state == State::Connected || m_state == State::LoggingIn)) {
        const QString error = m_reader.error();
        const bool wasConnected = m_state == State::Connected;
        emit streamBroken(error);
        if (alive && (m_state == State::Connected || m_state == State::LoggingIn)) {
            m_state = State::NotConnected;
            m_socket->abort();
            if (wasConnected)
                emit disconnected();
        }
    }
}

void ArcConnection::onTimeout()
{
    if (m_state != State::Connecting && m_state != State::LoggingIn)
        return;
    m_state = State::NotConnected;
    m_socket->abort();
    emit failed(QStringLiteral("Сервер не ответил за %1 с").arg(m_timeoutMs / 1000.0));
}

} // namespace archive
