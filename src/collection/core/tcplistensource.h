#pragma once

#include "collection/core/collectorsettings.h"
#include "collection/core/lineassembly.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace collection {

// The listening link ("TCP-сервер"): the collector listens on an address and port and the
// PBX connects and pushes its records (Avaya IP Office and others). Only the allowed peers
// are taken, one connection at a time; a new connection from the peer already connected
// replaces the old one (the PBX made it because it counts the old one dead), one from
// another peer is refused while a PBX is connected. Lines are split and paused as on the
// client link (TcpSource).
class TcpListenSource : public QObject {
    Q_OBJECT
public:
    explicit TcpListenSource(QObject *parent = nullptr);
    ~TcpListenSource() override;

    // Line end, address, port and the allowed peers. False with error when they are wrong.
    bool setup(TcpSettings &settings, QString *error = nullptr);
    // Listens; false with error (the port taken, no right to it, a wrong address).
    bool listen(QString *error = nullptr);
    void stop();
    bool isListening() const { return m_server.isListening(); }
    bool isConnected() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }
    quint16 port() const { return m_server.serverPort(); }
    void sendLine(const QByteArray &text);
    QString peer() const;
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    quint64 connectionNumber() const { return m_connectionNumber; }
    // Whether an address is among the allowed peers.
    bool allowed(const QHostAddress &address) const;

signals:
    void textReceived(const QByteArray &text);
    void accepted(const QString &peer, bool replaced);
    void refused(const QString &peer, const QString &reason);
    void disconnected();
    void noData(int minutes);

private:
    void takeConnection();
    void drop(QTcpSocket *socket);
    void readAvailable();
    void handOn();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    TcpLineSplitter m_splitter;
    QHostAddress m_address;
    quint16 m_port = 0;
    QList<QPair<QHostAddress, int>> m_allowed;
    QString m_setupError;
    bool m_paused = false;
    quint64 m_connectionNumber = 0;
    QList<QByteArray> m_waiting;
    QTimer m_silence;
    int m_noDataMinutes = 0;
};

} // namespace collection
