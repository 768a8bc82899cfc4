#pragma once

// The client's side of one connection to the archive server, for the tests that talk
// to it over the loopback address; the event loop runs while they wait. It logs in with
// the server's key step by step, so that a test can also break the steps.

#include "administration/archive/core/arcauth.h"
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

    // From the loopback address, or from `from` (another 127.x address) when given.
    explicit TestClient(quint16 port, const QHostAddress &from = {})
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            reader.append(socket.readAll());
            while (const std::optional<ArcMessage> m = reader.next())
                received << *m;
        });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        QObject::connect(&socket, &QTcpSocket::errorOccurred, [this] { closed = true; });
        if (!from.isNull())
            socket.bind(from);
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
    bool waitForClose(int ms = 10000)
    {
        return waitFor([this] { return closed; }, ms);
    }

    // The login's first step: the client's nonce out, the server's nonce back (empty
    // when none came).
    QByteArray hello(const QByteArray &nonce)
    {
        clientNonce = nonce;
        const qsizetype before = received.size();
        send(EncodeMessage(ArcMessage{cmdAuthHello, ArcHexText(nonce)}));
        if (!waitForReplies(int(before) + 1) || received[before].code != cmdAuthHello)
            return {};
        serverNonce = ParseArcHex(received[before].text, ArcNonceBytes).value_or(QByteArray());
        return serverNonce;
    }
    // The second step with the proof the key gives for the nonces of hello().
    void prove(const QString &key) { proveWith(ClientProof(key, serverNonce, clientNonce)); }
    void proveWith(const QByteArray &proof) { send(EncodeMessage(ArcMessage{cmdAuthProof, ArcHexText(proof)})); }
    // The whole login; true when the server took the key and proved it in turn. The
    // login's replies are then dropped from `received`.
    bool login(const QString &key)
    {
        if (!connected() || hello(NewArcNonce()).isEmpty())
            return false;
        const qsizetype before = received.size();
        prove(key);
        if (!waitForReplies(int(before) + 1) || received[before].code != cmdAuthProof)
            return false;
        const bool proven = ArcProofsEqual(ServerProof(key, clientNonce, serverNonce),
                                           ParseArcHex(received[before].text, ArcProofBytes).value_or(QByteArray()));
        received.clear();
        return proven;
    }

    QByteArray clientNonce;
    QByteArray serverNonce;
};

} // namespace archive
