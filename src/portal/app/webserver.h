#pragma once

// The portal's HTTP server over cpp-httplib: the routes, the login and the sessions, the
// security headers and the error pages. The pages themselves are in webpages.h.

#include "portal/core/loginlimit.h"
#include "portal/core/websession.h"
#include "portal/core/websettings.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"

#include <memory>
#include <mutex>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace portal {

struct PortalUser;

// One request as the handlers see it.
struct WebRequest {
    const httplib::Request &req;
    httplib::Response &res;
    bool secure = false; // TLS, or a trusted proxy's https
    QString peer;        // the client's address (behind a trusted proxy: the one it names)
};

class WebServer {
public:
    WebServer(WebSettings settings, ConnectionSettings connection, LogFile log);
    ~WebServer();

    // Binds the address and port of the settings; false with the reason in *error.
    bool bind(QString *error);
    // The port bound (the settings' one, or the one the system chose for port 0).
    int port() const { return m_port; }
    // Serves until stop(); run it on a thread of its own.
    void run();
    void stop();

    // A dated line of the portal's log (thread-safe).
    void logLine(const QString &text) const;

private:
    void setUpRoutes();
    WebRequest request(const httplib::Request &req, httplib::Response &res) const;

    // The connection of the calling worker thread, connected on first use (and again
    // after it was lost). Raises AppError when the server cannot be reached.
    Database &database();

    // The session and the user of the request; nothing (and the answer a redirection to the
    // login page) when there is none.
    std::optional<Session> session(WebRequest &r);

    void loginPage(WebRequest &r, const QString &message, int status);
    void loginPost(WebRequest &r);
    void logoutPost(WebRequest &r);

    WebSettings m_settings;
    ConnectionSettings m_connection;
    LogFile m_log;
    mutable std::mutex m_logMutex;
    std::unique_ptr<httplib::Server> m_http;
    int m_port = 0;
    SessionStore m_sessions;
    LoginLimiter m_limiter;
    QString m_dummyHash; // verified for an unknown name, so that it takes as long as a known one
};

} // namespace portal
