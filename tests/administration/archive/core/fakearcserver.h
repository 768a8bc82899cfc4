#pragma once

// A stand-in for the archive server in the client's tests: it listens on a free local
// port, takes one client at a time, answers the login with its key as the real server
// does (or, as a test tells it, with a wrong proof or a refusal), keeps the other
// commands it receives (reassembled) and sends what the test tells it, whole or in pieces.

#include "administration/archive/core/arcauth.h"
#include "administration/archive/core/arcprotocol.h"
#include "shared/core/cp1251.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace archive {

// The key the stand-in server knows unless a test gives another.
inline const QString kFakeServerKey = QStringLiteral("0123456789abcdef0123456789abcdef");

class FakeArcServer {
public:
    // How the stand-in answers the client's proof.
    enum class Login {
        Honest,     // checks it and proves the key in turn
        WrongProof, // answers with a proof the key does not give (another server)
        Refuse,     // refuses whatever the client proved
    };

    explicit FakeArcServer(QString key = kFakeServerKey) : m_key(std::move(key))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                m_client = s;
                m_reader = ArcFrameReader();
                m_loggedIn = false;
                ++m_accepted;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    m_reader.append(s->readAll());
                    while (auto m = m_reader.next())
                        take(*m);
                });
            }
        });
    }

    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    int accepted() const { return m_accepted; }
    bool clientConnected() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }
    // The current client proved the key.
    bool loggedIn() const { return m_loggedIn; }
    void setLogin(Login login) { m_login = login; }

    bool waitForClient(int ms = 5000)
    {
        return QTest::qWaitFor([this] { return clientConnected(); }, ms);
    }
    bool waitForLogin(int ms = 5000)
    {
        return QTest::qWaitFor([this] { return m_loggedIn; }, ms);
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

    // The commands after the login (the login's own messages are not kept).
    QList<ArcMessage> received;

private:
    void take(const ArcMessage &m)
    {
        if (m.code == cmdAuthHello && !m_loggedIn) {
            m_clientNonce = ParseArcHex(m.text, ArcNonceBytes).value_or(QByteArray());
            m_serverNonce = NewArcNonce();
            reply(cmdAuthHello, ArcHexText(m_serverNonce));
            return;
        }
        if (m.code == cmdAuthProof && !m_loggedIn) {
            const bool proven =
                ArcProofsEqual(ClientProof(m_key, m_serverNonce, m_clientNonce), QByteArray::fromHex(m.text));
            if (!proven || m_login == Login::Refuse) {
                reply(rplAuthRefused, cp1251::encode(QStringLiteral("неверный ключ сервера архивации")));
                closeClient();
                return;
            }
            m_loggedIn = true;
            const QString proofKey = m_login == Login::WrongProof ? m_key + QStringLiteral("x") : m_key;
            reply(cmdAuthProof, ArcHexText(ServerProof(proofKey, m_clientNonce, m_serverNonce)));
            return;
        }
        received << m;
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    ArcFrameReader m_reader;
    int m_accepted = 0;
    QString m_key;
    Login m_login = Login::Honest;
    bool m_loggedIn = false;
    QByteArray m_clientNonce;
    QByteArray m_serverNonce;
};

} // namespace archive
