#pragma once

// A stand-in for the archive server in the client's tests: it listens on a free local
// port, takes one client at a time, keeps the commands it receives (reassembled) and
// sends what the test tells it, whole or in pieces.

#include "administration/archive/core/arcprotocol.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace archive {

class FakeArcServer {
public:
    FakeArcServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                m_client = s;
                m_reader = ArcFrameReader();
                ++m_accepted;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    m_reader.append(s->readAll());
                    while (auto m = m_reader.next())
                        received << *m;
                });
            }
        });
    }

    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    int accepted() const { return m_accepted; }
    bool clientConnected() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }

    bool waitForClient(int ms = 5000)
    {
        return QTest::qWaitFor([this] { return clientConnected(); }, ms);
    }
    bool waitForReceived(qsizetype count, int ms = 5000)
    {
        return QTest::qWaitFor([this, count] { return received.size() >= count; }, ms);
    }
    bool waitForClientGone(int ms = 5000)
    {
        return QTest::qWaitFor([this] { return !clientConnected(); }, ms);
    }

    // Raw bytes, flushed at once (a test may send a message in several pieces).
    void sendRaw(const QByteArray &bytes)
    {
        if (!m_client)
            return;
        m_client->write(bytes);
        m_client->flush();
    }
    void reply(qint32 code, const QByteArray &text = {}) { sendRaw(EncodeMessage(ArcMessage{code, text})); }
    void closeClient()
    {
        if (m_client)
            m_client->disconnectFromHost();
    }

    QList<ArcMessage> received;

private:
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    ArcFrameReader m_reader;
    int m_accepted = 0;
};

} // namespace archive
