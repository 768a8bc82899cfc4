#pragma once

// The client's TCP connection to the archive server: opened without blocking (with a
// time-out), commands sent as whole messages, replies reassembled by their length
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
    enum class State { NotConnected, Connecting, Connected };

    explicit ArcConnection(QObject *parent = nullptr);
    ~ArcConnection() override;

    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }

    // How long opening may take before it counts as failed (10 s unless set).
    void setConnectTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int connectTimeout() const { return m_timeoutMs; }

    // Starts opening the connection; connected() or failed() tells the end. Does
    // nothing unless the connection is closed.
    void open(const QString &host, quint16 port = ArchiveServerPort);
    // Sends one command; false, and nothing sent, unless the connection is open.
    bool send(qint32 code, const QString &text = QString());
    // Closes the connection (aborts an opening one).
    void close();

signals:
    void connected();
    // An open connection closed (by either side).
    void disconnected();
    // Opening failed, or the connection broke with a socket error (not a plain close).
    void failed(const QString &error);
    // One whole reply.
    void messageReceived(const archive::ArcMessage &message);
    // A reply could not be read (a bad length field); the connection is then closed.
    void streamBroken(const QString &error);

private:
    void onConnected();
    void onDisconnected();
    void onError();
    void onReadyRead();
    void onTimeout();

    QTcpSocket *m_socket = nullptr;
    QTimer m_timer;
    ArcFrameReader m_reader;
    State m_state = State::NotConnected;
    int m_timeoutMs = 10000;
};

} // namespace archive
