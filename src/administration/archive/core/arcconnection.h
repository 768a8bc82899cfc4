#pragma once

// The client's TCP connection to the archive server: opened without blocking (with a
// time-out), logged in with the server's key (arcauth.h: both sides prove that they
// know it), commands sent as whole messages, replies reassembled by their length
// field and delivered one by one. GUI-free (QtNetwork).

#include "administration/archive/core/arcprotocol.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QTcpSocket;

namespace archive {

class ArcConnection : public QObject {
    Q_OBJECT
public:
    // Connecting: the socket opens; LoggingIn: the login runs; Connected: commands may go.
    enum class State { NotConnected, Connecting, LoggingIn, Connected };

    explicit ArcConnection(QObject *parent = nullptr);
    ~ArcConnection() override;

    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }

    // The server's key for the login of the next open().
    void setKey(const QString &key) { m_key = key.trimmed(); }

    // How long opening and the login may take before it counts as failed (10 s unless set).
    void setConnectTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int connectTimeout() const { return m_timeoutMs; }

    // Starts opening the connection; connected() (after the login), loginFailed() or
    // failed() tells the end. Does nothing, and gives false, unless the connection is
    // closed and the key is one (ArcKeyProblem).
    bool open(const QString &host, quint16 port = ArchiveServerPort);
    // Sends one command; false, and nothing sent, unless the connection is open.
    bool send(qint32 code, const QString &text = QString());
    // Closes the connection (aborts an opening one).
    void close();

signals:
    // Open and logged in: commands may be sent.
    void connected();
    // The login failed: the server refused the key, or it could not prove that it knows
    // the key itself (another program on that port); the text says which. The
    // connection is then closed.
    void loginFailed(const QString &text);
    // An open connection closed (by either side).
    void disconnected();
    // Opening failed, or the connection broke with a socket error (not a plain close).
    void failed(const QString &error);
    // One whole reply (also a text the server sends before the login, such as "busy").
    void messageReceived(const archive::ArcMessage &message);
    // A reply could not be read (a bad length field); the connection is then closed.
    void streamBroken(const QString &error);

private:
    void onConnected();
    void onDisconnected();
    void onError();
    void onReadyRead();
    void onTimeout();
    // A message during the login; false when the login failed and the connection is closed.
    bool loginStep(const ArcMessage &message);
    void failLogin(const QString &text);

    QTcpSocket *m_socket = nullptr;
    QTimer m_timer;
    ArcFrameReader m_reader;
    State m_state = State::NotConnected;
    int m_timeoutMs = 10000;
    QString m_key;
    QByteArray m_clientNonce;
    QByteArray m_serverNonce;
};

} // namespace archive
