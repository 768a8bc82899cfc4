#pragma once

// The archive server's network side: a TCP server on the configured address and
// port that takes several clients at once (MaxClients, at most MaxClientsPerPeer from
// one address), refuses any peer outside AllowedPeers, reassembles each client's
// messages by their length field with the configured text limit, and answers through
// ArcCommands. Before the login with the server's key (arcauth.h) only the connection
// test is answered; anything else, and a wrong proof, gets a refusal after a delay
// (a timer: the other clients go on) and the connection is closed. A connection that
// has not logged in within AuthTimeoutSec, or sends no whole command for
// IdleTimeoutSec afterwards, is closed. The long commands (archive, SQL dump, restore)
// run on a worker thread, one at a time for the whole server; a second one gets a
// "busy" reply. Every command and reply is logged with the peer's address; the key,
// nonces and proofs never are. At its start the server removes the temporary files a
// killed run left.

#include "administration/arcserver/core/arccommands.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <atomic>
#include <memory>

class QTcpSocket;
class QThread;

namespace archive {

class ArcServer : public QObject {
    Q_OBJECT
public:
    ArcServer(ArcServerSettings settings, ServerLog log, CommandRunner runner = {}, QObject *parent = nullptr);
    ~ArcServer() override;

    // Starts listening; false with the reason in error (also logged).
    bool start(QString *error = nullptr);
    // Stops listening, closes every connection, asks a running job to stop and waits for it.
    void stop();

    bool isListening() const { return m_server.isListening(); }
    quint16 serverPort() const { return m_server.serverPort(); }
    int clientCount() const { return int(m_clients.size()); }
    bool jobRunning() const { return m_job != nullptr; }

signals:
    // A client asked to end the program (0x30009).
    void quitRequested();

private:
    struct Client;

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void onDisconnected(QTcpSocket *socket);
    void onIdle(QTcpSocket *socket);
    void dispatch(Client &client, const ArcMessage &message);
    // The login's steps and what an unauthenticated client gets.
    void authenticate(Client &client, const ArcMessage &message);
    void refuseLogin(Client &client, qint32 replyCode, const QString &reply, const QString &why);
    void removeLeftovers();
    void startJob(Client &client, const ArcMessage &message);
    void finishJob(const QPointer<QTcpSocket> &socket, const CommandOutcome &outcome);
    void send(QTcpSocket *socket, const ArcMessage &message);
    void closeClient(QTcpSocket *socket, bool abort);
    void waitForJob();

    ArcCommands m_commands;
    ServerLog m_log;
    QTcpServer m_server;
    QHash<QTcpSocket *, std::shared_ptr<Client>> m_clients;
    QThread *m_job = nullptr;
    QString m_jobName;
    std::atomic_bool m_cancel{false};
};

} // namespace archive
