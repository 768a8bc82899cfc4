#include "administration/arcserver/core/arcserver.h"

#include "administration/archive/core/arcauth.h"
#include "shared/core/cp1251.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <utility>

namespace archive {

namespace {

// A message's text as the log shows it: one line, cut when long.
QString logText(const QByteArray &bytes)
{
    QString text = cp1251::decode(bytes).trimmed();
    for (QChar &c : text)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    if (text.size() > 300)
        text = text.left(300) + QStringLiteral("...");
    return text;
}

QString codeText(qint32 code)
{
    return QStringLiteral("0x%1").arg(quint32(code), 0, 16);
}

// The login's nonces and proofs are not logged.
bool isLogin(qint32 code)
{
    return code == cmdAuthHello || code == cmdAuthProof;
}

// What a client that does not log in (an older Talvora) is told for every command but the test.
QString notLoggedInText()
{
    return QStringLiteral("Отказано: сервер архивации выполняет команды только после входа по ключу сервера. "
                          "Эта версия программы вход по ключу не выполняет: установите новую версию Talvora и "
                          "введите ключ сервера в окне \"Управление базой данных\" (меню \"Сервис\", "
                          "\"Ключ сервера архивации\").");
}

} // namespace

struct ArcServer::Client {
    QTcpSocket *socket = nullptr;
    QString peer;
    ArcFrameReader reader;
    // Before the login: the deadline of the login; after it: the idle time-out.
    QTimer idle;
    bool busy = false; // a job of this client runs: the idle time-out waits

    enum class Login { Fresh, Challenged, Refused, Done };
    Login login = Login::Fresh;
    QByteArray clientNonce;
    QByteArray serverNonce;
    QTimer refusal; // the delay before a refused login's answer and the close

    explicit Client(qint32 maxText) : reader(maxText) {}
};

ArcServer::ArcServer(ArcServerSettings settings, ServerLog log, CommandRunner runner, QObject *parent)
    : QObject(parent), m_commands(std::move(settings), log, std::move(runner)), m_log(std::move(log))
{
    connect(&m_server, &QTcpServer::newConnection, this, &ArcServer::onNewConnection);
}

ArcServer::~ArcServer()
{
    stop();
}

bool ArcServer::start(QString *error)
{
    const ArcServerSettings &s = m_commands.settings();
    if (const QString problem = ArcKeyProblem(s.key); !problem.isEmpty()) {
        const QString text = QStringLiteral("Сервер архивации не запущен: ") + problem + QStringLiteral(" (файл ") +
                             s.keyFile + QLatin1Char(')');
        m_log.write(text);
        if (error)
            *error = text;
        return false;
    }
    if (!m_server.listen(s.listenAddress, s.port)) {
        const QString text = QStringLiteral("Не удалось открыть порт %1 на адресе %2: %3")
                                 .arg(s.port)
                                 .arg(s.listenAddress.toString(), m_server.errorString());
        m_log.write(text);
        if (error)
            *error = text;
        return false;
    }
    QStringList peers;
    for (const auto &p : s.allowedPeers)
        peers << p.first.toString() + QLatin1Char('/') + QString::number(p.second);
    m_log.write(QStringLiteral("Сервер архивации слушает %1:%2; разрешены адреса: %3; каталог архивов: %4; "
                               "команды после входа по ключу из файла %5; подключений до %6, с одного адреса до %7")
                    .arg(s.listenAddress.toString())
                    .arg(m_server.serverPort())
                    .arg(peers.join(QStringLiteral(", ")), s.archiveFolder, s.keyFile)
                    .arg(s.maxClients)
                    .arg(s.maxClientsPerPeer));
    removeLeftovers();
    return true;
}

void ArcServer::removeLeftovers()
{
    // One server serves its folder: what a run of it left there belongs to no run now.
    const ArcServerSettings &s = m_commands.settings();
    const QStringList files = LeftoverTemporaryFiles(s.archiveFolder, s.database.database, QDir::tempPath());
    for (const QString &path : files) {
        QFile file(path);
        if (file.remove())
            m_log.write(QStringLiteral("Удалён временный файл прерванной работы: ") + path);
        else
            m_log.write(QStringLiteral("Не удалось удалить временный файл прерванной работы ") + path +
                        QStringLiteral(": ") + file.errorString());
    }
}

void ArcServer::stop()
{
    const bool wasListening = m_server.isListening();
    m_server.close();
    const auto sockets = m_clients.keys();
    for (QTcpSocket *socket : sockets)
        closeClient(socket, false);
    m_cancel = true;
    waitForJob();
    if (wasListening)
        m_log.write(QStringLiteral("Сервер архивации остановлен"));
}

void ArcServer::waitForJob()
{
    if (!m_job)
        return;
    m_job->wait();
    delete m_job;
    m_job = nullptr;
    m_jobName.clear();
}

void ArcServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        const QString peer = PeerText(socket->peerAddress());
        const ArcServerSettings &s = m_commands.settings();
        if (!PeerAllowed(s, socket->peerAddress())) {
            m_log.write(QStringLiteral("Отказано в подключении с адреса ") + peer +
                        QStringLiteral(": адреса нет в списке разрешённых (AllowedPeers)"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        qsizetype fromPeer = 0;
        for (const auto &c : std::as_const(m_clients))
            fromPeer += c->peer == peer ? 1 : 0;
        if (m_clients.size() < s.maxClients && fromPeer >= s.maxClientsPerPeer) {
            m_log.write(QStringLiteral("Отказано в подключении с адреса ") + peer +
                        QStringLiteral(": с этого адреса подключений уже %1 (MaxClientsPerPeer)").arg(fromPeer));
            socket->write(EncodeMessage(rplText, QStringLiteral("Сервер архивации занят: слишком много подключений "
                                                                "с вашего адреса. Повторите позже.")));
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        if (m_clients.size() >= s.maxClients) {
            m_log.write(QStringLiteral("Отказано в подключении с адреса ") + peer +
                        QStringLiteral(": подключений уже %1").arg(m_clients.size()));
            socket->write(EncodeMessage(
                rplText, QStringLiteral("Сервер архивации занят: слишком много подключений. Повторите позже.")));
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        auto client = std::make_shared<Client>(qint32(s.maxMessageBytes));
        client->socket = socket;
        client->peer = peer;
        client->idle.setSingleShot(true);
        client->idle.setInterval(s.authTimeoutSec * 1000);
        client->refusal.setSingleShot(true);
        connect(&client->idle, &QTimer::timeout, this, [this, socket] { onIdle(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onDisconnected(socket); });
        m_clients.insert(socket, client);
        client->idle.start();
        m_log.write(peer + QStringLiteral(": подключение"));
    }
}

void ArcServer::onReadyRead(QTcpSocket *socket)
{
    const auto it = m_clients.constFind(socket);
    if (it == m_clients.constEnd())
        return;
    const std::shared_ptr<Client> client = *it;
    // A refused client waits for its answer; what it sends meanwhile is dropped.
    if (client->login == Client::Login::Refused) {
        socket->readAll();
        return;
    }
    // Only whole commands keep a connection open (dispatch), never single bytes.
    client->reader.append(socket->readAll());
    while (m_clients.contains(socket)) {
        const std::optional<ArcMessage> message = client->reader.next();
        if (!message)
            break;
        dispatch(*client, *message);
    }
    if (client->reader.broken() && m_clients.contains(socket)) {
        m_log.write(
            client->peer + QStringLiteral(": ") + client->reader.error() +
            QStringLiteral(" (допустимо до %1 байт); подключение закрыто").arg(m_commands.settings().maxMessageBytes));
        closeClient(socket, true);
    }
}

void ArcServer::dispatch(Client &client, const ArcMessage &message)
{
    if (client.login == Client::Login::Refused)
        return;
    if (client.login != Client::Login::Done) {
        authenticate(client, message);
        return;
    }
    if (!client.busy)
        client.idle.start(m_commands.settings().idleTimeoutSec * 1000);
    const QString text = isLogin(message.code) ? QString() : logText(message.text);
    m_log.write(client.peer + QStringLiteral(": команда ") + ArcCommands::CommandName(message.code) +
                (text.isEmpty() ? QString() : QStringLiteral(" \"") + text + QLatin1Char('"')));
    if (ArcCommands::IsJob(message.code)) {
        startJob(client, message);
        return;
    }
    const CommandOutcome outcome = m_commands.handle(message);
    for (const ArcMessage &r : outcome.replies)
        send(client.socket, r);
    switch (outcome.action) {
    case ServerAction::None:
        break;
    case ServerAction::StopNetwork: {
        m_log.write(client.peer + QStringLiteral(": сетевая работа сервера прекращена по команде клиента"));
        m_server.close();
        const auto sockets = m_clients.keys();
        for (QTcpSocket *socket : sockets)
            closeClient(socket, false);
        break;
    }
    case ServerAction::Quit:
        m_log.write(client.peer + QStringLiteral(": программа завершается по команде клиента"));
        closeClient(client.socket, false);
        emit quitRequested();
        break;
    }
}

void ArcServer::authenticate(Client &client, const ArcMessage &message)
{
    m_log.write(client.peer + QStringLiteral(": команда ") + ArcCommands::CommandName(message.code) +
                (client.login == Client::Login::Fresh && message.code == cmdTest
                     ? QStringLiteral(" \"") + logText(message.text) + QLatin1Char('"')
                     : QString()));
    const QString &key = m_commands.settings().key;
    switch (message.code) {
    case cmdTest:
        // The one command answered before the login: it tells an older client what is missing.
        send(client.socket,
             ArcMessage{rplConnected,
                        cp1251::encode(QStringLiteral("Сервер архивации: для команд нужен вход по ключу сервера"))});
        return;
    case cmdAuthHello: {
        const std::optional<QByteArray> nonce = ParseArcHex(message.text, ArcNonceBytes);
        if (client.login != Client::Login::Fresh || !nonce) {
            refuseLogin(client, rplAuthRefused, QStringLiteral("неверный порядок входа по ключу"),
                        QStringLiteral("неверное начало входа"));
            return;
        }
        client.clientNonce = *nonce;
        client.serverNonce = NewArcNonce();
        client.login = Client::Login::Challenged;
        send(client.socket, ArcMessage{cmdAuthHello, ArcHexText(client.serverNonce)});
        return;
    }
    case cmdAuthProof: {
        if (client.login != Client::Login::Challenged) {
            refuseLogin(client, rplAuthRefused, QStringLiteral("неверный порядок входа по ключу"),
                        QStringLiteral("ответ без начала входа"));
            return;
        }
        // One answer per nonce: the server's nonce is spent whatever the answer is.
        const QByteArray serverNonce = std::exchange(client.serverNonce, QByteArray());
        const std::optional<QByteArray> proof = ParseArcHex(message.text, ArcProofBytes);
        if (!proof || !ArcProofsEqual(ClientProof(key, serverNonce, client.clientNonce), *proof)) {
            refuseLogin(client, rplAuthRefused, QStringLiteral("неверный ключ сервера архивации"),
                        QStringLiteral("неверный ключ"));
            return;
        }
        client.login = Client::Login::Done;
        m_log.write(client.peer + QStringLiteral(": вход по ключу выполнен"));
        send(client.socket, ArcMessage{cmdAuthProof, ArcHexText(ServerProof(key, client.clientNonce, serverNonce))});
        client.idle.start(m_commands.settings().idleTimeoutSec * 1000);
        return;
    }
    default:
        refuseLogin(client, rplText, notLoggedInText(), QStringLiteral("команда без входа по ключу"));
    }
}

void ArcServer::refuseLogin(Client &client, qint32 replyCode, const QString &reply, const QString &why)
{
    const int delay = m_commands.settings().authFailureDelayMs;
    client.login = Client::Login::Refused;
    client.idle.stop();
    client.clientNonce.clear();
    client.serverNonce.clear();
    m_log.write(client.peer + QStringLiteral(": отказано во входе по ключу (") + why +
                QStringLiteral("); ответ через %1 мс, затем подключение будет закрыто").arg(delay));
    QTcpSocket *socket = client.socket;
    const ArcMessage m{replyCode, cp1251::encode(reply)};
    // A timer, not a pause: the other clients are served meanwhile.
    connect(&client.refusal, &QTimer::timeout, this, [this, socket, m] {
        if (!m_clients.contains(socket))
            return;
        send(socket, m);
        closeClient(socket, false);
    });
    client.refusal.start(delay);
}

void ArcServer::startJob(Client &client, const ArcMessage &message)
{
    if (m_job) {
        send(client.socket, ArcMessage{rplText, cp1251::encode(QStringLiteral("Сервер архивации занят: ") + m_jobName +
                                                               QStringLiteral(". Повторите команду позже."))});
        return;
    }
    send(client.socket, ArcCommands::JobStartReply(message.code));
    client.busy = true;
    client.idle.stop();
    m_cancel = false;
    m_jobName = QStringLiteral("выполняется команда ") + ArcCommands::CommandName(message.code) +
                QStringLiteral(" с адреса ") + client.peer;
    const QPointer<QTcpSocket> target(client.socket);

    JobHooks hooks;
    hooks.cancelled = [this] { return m_cancel.load(); };
    if (message.code == cmdMakeArchive) {
        // Every quarter of the way the client hears that the archive is still being made.
        auto shown = std::make_shared<int>(0);
        hooks.progress = [this, target, shown](int percent) {
            const int quarter = percent / 25 * 25;
            if (quarter <= *shown || quarter >= 100)
                return;
            *shown = quarter;
            const ArcMessage m{rplArchiving, cp1251::encode(QStringLiteral(" Выполнено %1%").arg(quarter))};
            QMetaObject::invokeMethod(
                this, [this, target, m] { send(target, m); }, Qt::QueuedConnection);
        };
    } else if (message.code == cmdRestore) {
        hooks.status = [this, target](const QString &step) {
            const ArcMessage m{rplText, cp1251::encode(step + QStringLiteral("..."))};
            QMetaObject::invokeMethod(
                this, [this, target, m] { send(target, m); }, Qt::QueuedConnection);
        };
    }
    m_job = QThread::create([this, message, hooks, target] {
        const CommandOutcome outcome = m_commands.handle(message, hooks);
        QMetaObject::invokeMethod(
            this, [this, target, outcome] { finishJob(target, outcome); }, Qt::QueuedConnection);
    });
    m_job->start();
}

void ArcServer::finishJob(const QPointer<QTcpSocket> &socket, const CommandOutcome &outcome)
{
    waitForJob();
    if (socket && m_clients.contains(socket)) {
        for (const ArcMessage &r : outcome.replies)
            send(socket, r);
        const std::shared_ptr<Client> client = m_clients.value(socket);
        client->busy = false;
        client->idle.start();
    } else {
        for (const ArcMessage &r : outcome.replies)
            m_log.write(QStringLiteral("ответ отключившемуся клиенту ") + codeText(r.code) + QStringLiteral(": ") +
                        logText(r.text));
    }
}

void ArcServer::send(QTcpSocket *socket, const ArcMessage &message)
{
    if (!socket)
        return;
    const auto it = m_clients.constFind(socket);
    if (it == m_clients.constEnd())
        return;
    const QString text = isLogin(message.code) ? QString()
                         : message.code == cmdListArchives && !message.text.isEmpty() && quint8(message.text[0]) != 0xA6
                             ? QStringLiteral("архивов ") + QString::fromLatin1(message.text.left(4))
                             : logText(message.text);
    m_log.write((*it)->peer + QStringLiteral(": ответ ") + codeText(message.code) +
                (text.isEmpty() ? QString() : QStringLiteral(" \"") + text + QLatin1Char('"')));
    socket->write(EncodeMessage(message));
}

void ArcServer::onIdle(QTcpSocket *socket)
{
    const auto it = m_clients.constFind(socket);
    if (it == m_clients.constEnd() || (*it)->busy)
        return;
    const ArcServerSettings &s = m_commands.settings();
    m_log.write(
        (*it)->peer +
        ((*it)->login == Client::Login::Done
             ? QStringLiteral(": подключение закрыто: нет команд %1 с").arg(s.idleTimeoutSec)
             : QStringLiteral(": подключение закрыто: вход по ключу не выполнен за %1 с").arg(s.authTimeoutSec)));
    send(socket, ArcMessage{rplClosed, {}});
    closeClient(socket, false);
}

void ArcServer::onDisconnected(QTcpSocket *socket)
{
    const auto it = m_clients.constFind(socket);
    if (it == m_clients.constEnd())
        return;
    m_log.write((*it)->peer + QStringLiteral(": отключение"));
    m_clients.remove(socket);
    socket->deleteLater();
}

void ArcServer::closeClient(QTcpSocket *socket, bool abort)
{
    const std::shared_ptr<Client> client = m_clients.take(socket);
    if (!client)
        return;
    client->idle.stop();
    client->refusal.stop();
    socket->disconnect(this);
    if (abort) {
        socket->abort();
        socket->deleteLater();
    } else {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
    }
    m_log.write(client->peer + QStringLiteral(": подключение закрыто сервером"));
    // Its timers may be the ones whose time-out is being handled: they go with the next turn of the loop.
    QMetaObject::invokeMethod(
        this, [client] {}, Qt::QueuedConnection);
}

} // namespace archive
