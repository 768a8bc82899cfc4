#pragma once

#include "collection/core/collectorsettings.h"
#include "collection/core/lineassembly.h"
#include "collection/core/tcploginscript.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

namespace collection {

// The TCP client link to the PBX in line mode: every received line (with its line
// end) is handed on; replies go back with the configured line end.
//
// The link can be paused (the collector can keep no line): it then hands nothing on and
// reads nothing more from the socket. The lines read already wait in memory, what the
// PBX sends meanwhile stays in a small read buffer and then in the system's socket
// buffers, and once they are full the PBX holds its records, as it does for a slow
// reader. A resumed link hands on the waiting lines first and reads on.
//
// With a login script (TcpSettings::login) each connection begins with the login exchange;
// its text is never handed on. A failed login (a refused answer, a prompt that does not
// come in time, the PBX hanging up) ends the connection with loginFailed; the caller's
// reconnect tries again.
class TcpSource : public QObject {
    Q_OBJECT
public:
    explicit TcpSource(QObject *parent = nullptr);
    ~TcpSource() override;

    // Line end, address and port from the settings; an empty end-of-line setting becomes "#13#10" in settings.
    // False with error when the address is empty or the port is not a number from 1 to 65535;
    // a connect then fails at once with that error.
    bool setup(TcpSettings &settings, QString *error = nullptr);
    void connectToPbx();
    void disconnectFromPbx();
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool isIdle() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    // Sends text followed by the line end.
    void sendLine(const QByteArray &text);
    QString peer() const;
    // Pausing and resuming the lines (see above); resuming hands on from the event loop.
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    // Counts the connections made: a reply is owed only on the connection its line came by.
    quint64 connectionNumber() const { return m_connectionNumber; }
    // The socket's text for its last error.
    QString lastErrorText() const { return m_socket.errorString(); }
    bool loggingIn() const { return m_login.inProgress(); }

signals:
    void textReceived(const QByteArray &text);
    void connected();
    void disconnected(int errorCode);
    void connectFailed(const QString &message);
    void loggedIn();
    void loginFailed(const QString &reason);
    // The connection brought no data for this many minutes since it was made (once).
    void noData(int minutes);

private:
    void readAvailable();
    void handOn();
    void applyLogin(const LoginExchange::Output &out);
    void failLogin();

    QTcpSocket m_socket;
    TcpLineSplitter m_splitter;
    QString m_host;
    quint16 m_port = 0;
    QString m_setupError;
    bool m_connecting = false;
    bool m_paused = false;
    quint64 m_connectionNumber = 0;
    QList<QByteArray> m_waiting; // pieces read but not handed on
    LoginSettings m_loginSettings;
    LoginExchange m_login;
    QTimer m_loginTimer;
    QTimer m_silence;
    int m_noDataMinutes = 0;
};

} // namespace collection
