#pragma once

// The client's side of one connection to the archive server, for the tests that talk
// to it over the loopback address; the event loop runs while they wait.

#include "administration/archive/core/arcprotocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

#include <functional>

namespace archive {

inline bool waitFor(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

struct TestClient {
    QTcpSocket socket;
    ArcFrameReader reader;
    QList<ArcMessage> received;
    bool closed = false;

    explicit TestClient(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            reader.append(socket.readAll());
            while (const std::optional<ArcMessage> m = reader.next())
                received << *m;
        });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        QObject::connect(&socket, &QTcpSocket::errorOccurred, [this] { closed = true; });
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    }
    bool connected()
    {
        return waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    bool waitForReplies(int n, int ms = 10000)
    {
        return waitFor([&] { return received.size() >= n || closed; }, ms) && received.size() >= n;
    }
    bool waitForClose()
    {
        return waitFor([this] { return closed; });
    }
};

} // namespace archive
