#include "portal/app/webserver.h"

#include "administration/admin/core/login.h"
#include "portal/app/webhtml.h"
#include "portal/app/webpages.h"
#include "portal/core/portaldata.h"
#include "portal/core/webparams.h"
#include "shared/core/apperror.h"
#include "shared/core/passwords.h"

#include <QFile>
#include <QHostAddress>

#include <httplib.h>
#include <sys/socket.h>

namespace portal {

namespace {

QList<QPair<QString, QString>> paramsOf(const httplib::Request &req)
{
    QList<QPair<QString, QString>> items;
    for (const auto &[name, value] : req.params)
        items.append({QString::fromStdString(name), QString::fromStdString(value)});
    return items;
}

QByteArray header(const httplib::Request &req, const char *name)
{
    return QByteArray::fromStdString(req.get_header_value(name));
}

void setCookie(httplib::Response &res, const QByteArray &value)
{
    res.headers.emplace("Set-Cookie", value.toStdString());
}

// A name as it goes to the log: no line breaks, not too long.
QString logged(const QString &text)
{
    QString t = text.left(64);
    for (QChar &c : t)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    return t;
}

// The style sheet, built into the program.
std::string resourceText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

QString loginForm(const QByteArray &token, const QString &name, const QString &message)
{
    QString html;
    if (!message.isEmpty())
        html += QStringLiteral("<p class=\"error\" id=\"login-error\">") + Esc(message) + QStringLiteral("</p>");
    html += QStringLiteral("<form method=\"post\" action=\"/login\" class=\"login\">"
                           "<input type=\"hidden\" name=\"csrf\" value=\"") +
            Esc(QString::fromLatin1(token)) +
            QStringLiteral("\"><label>Пользователь <input name=\"login\" id=\"login\" autocomplete=\"username\" "
                           "maxlength=\"64\" required value=\"") +
            Esc(name) +
            QStringLiteral("\"></label><label>Пароль <input type=\"password\" name=\"password\" id=\"password\" "
                           "autocomplete=\"current-password\" maxlength=\"256\"></label>"
                           "<button type=\"submit\" id=\"submit\">Войти</button></form>");
    return html;
}

} // namespace

WebServer::WebServer(WebSettings settings, ConnectionSettings connection, LogFile log)
    : m_settings(std::move(settings)), m_connection(std::move(connection)), m_log(std::move(log)),
      m_sessions(m_settings.sessions), m_limiter(m_settings.logins)
{
    if (m_settings.tls())
        m_http = std::make_unique<httplib::SSLServer>(m_settings.certificate.toLocal8Bit().constData(),
                                                      m_settings.key.toLocal8Bit().constData());
    else
        m_http = std::make_unique<httplib::Server>();
    // A login for an unknown name checks a password too, so that it takes as long.
    m_dummyHash = passwords::Hash(RandomToken(8));
    setUpRoutes();
}

WebServer::~WebServer() = default;

void WebServer::logLine(const QString &text) const
{
    std::lock_guard lock(m_logMutex);
    m_log.tryDated(QStringLiteral(", ") + text);
}

bool WebServer::bind(QString *error)
{
    if (!m_http->is_valid()) {
        *error = QStringLiteral("TLS: the certificate or key cannot be used: ") + m_settings.certificate +
                 QStringLiteral(", ") + m_settings.key;
        return false;
    }
    const std::string host = m_settings.address.toStdString();
    if (m_settings.port == 0) {
        m_port = m_http->bind_to_any_port(host);
    } else {
        m_port = m_http->bind_to_port(host, m_settings.port) ? m_settings.port : -1;
    }
    if (m_port <= 0) {
        *error = QStringLiteral("cannot listen on ") + m_settings.address + QLatin1Char(':') +
                 QString::number(m_settings.port);
        return false;
    }
    return true;
}

void WebServer::run()
{
    m_http->listen_after_bind();
}

void WebServer::stop()
{
    m_http->stop();
}

Database &WebServer::database()
{
    // QtSql's connections belong to the thread that made them: one per worker thread.
    thread_local std::unique_ptr<Database> db;
    if (!db)
        db = std::make_unique<Database>(m_log);
    if (!db->isConnected()) {
        QString error;
        if (!db->connect(m_connection, &error)) {
            logLine(QStringLiteral("Нет соединения с базой данных \"") + m_connection.database +
                    QStringLiteral("\": ") + error);
            throw AppError(QStringLiteral("Нет соединения с базой данных"));
        }
    }
    return *db;
}

WebRequest WebServer::request(const httplib::Request &req, httplib::Response &res) const
{
    WebRequest r{req, res, false, QString()};
    r.peer = QString::fromStdString(req.remote_addr);
    const bool fromThisComputer = QHostAddress(r.peer).isLoopback();
    r.secure = m_settings.tls();
    if (m_settings.trustProxy && fromThisComputer) {
        if (header(req, "X-Forwarded-Proto").trimmed() == "https")
            r.secure = true;
        const QByteArray realIp = header(req, "X-Real-IP").trimmed();
        if (!realIp.isEmpty() && !QHostAddress(QString::fromLatin1(realIp)).isNull())
            r.peer = QString::fromLatin1(realIp);
    }
    return r;
}

std::optional<Session> WebServer::session(WebRequest &r)
{
    const QByteArray id = CookieValue(header(r.req, "Cookie"), kSessionCookie);
    std::optional<Session> s = m_sessions.find(id, QDateTime::currentDateTimeUtc());
    if (!s)
        Redirect(r.res, QStringLiteral("/login"));
    return s;
}

void WebServer::loginPage(WebRequest &r, const QString &message, int status)
{
    // The login form's token lives in a cookie of its own until a session exists: a
    // form posted from another site has neither.
    QByteArray token = CookieValue(header(r.req, "Cookie"), kLoginCookie);
    if (token.size() != 64 || QByteArray::fromHex(token).toHex() != token) {
        token = RandomToken();
        setCookie(r.res, SetCookieValue(kLoginCookie, token, r.secure, 3600));
    }
    const QString name = message.isEmpty()          ? QString()
                         : r.req.has_param("login") ? QString::fromStdString(r.req.get_param_value("login"))
                                                    : QString();
    SendHtml(r.res, status, PageHtml(QStringLiteral("Вход"), loginForm(token, name.left(64), message)));
}

void WebServer::loginPost(WebRequest &r)
{
    const WebParams p(paramsOf(r.req));
    p.allowOnly({QStringLiteral("csrf"), QStringLiteral("login"), QStringLiteral("password")});
    const QByteArray cookieToken = CookieValue(header(r.req, "Cookie"), kLoginCookie);
    if (!TokensEqual(cookieToken, p.raw(QStringLiteral("csrf")).toLatin1())) {
        logLine(QStringLiteral("Портал: вход отклонён без действующей формы (с ") + r.peer + QLatin1Char(')'));
        SendError(r.res, 403, QStringLiteral("Форма входа устарела: откройте страницу входа заново."));
        return;
    }
    const QString login = p.text(QStringLiteral("login"), 64).trimmed();
    const QString password = p.text(QStringLiteral("password"), 256);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (const qint64 wait = m_limiter.waitSeconds(r.peer, login, now); wait > 0) {
        logLine(QStringLiteral("Портал: вход пользователя \"") + logged(login) + QStringLiteral("\" с ") + r.peer +
                QStringLiteral(" отклонён: слишком много неудачных попыток"));
        r.res.set_header("Retry-After", std::to_string(wait));
        SendError(
            r.res, 429,
            QStringLiteral("Слишком много неудачных попыток входа. Повторите через %1 мин.").arg((wait + 59) / 60));
        return;
    }
    Database &db = database();
    const QList<admin::LoginEntry> users = admin::login::LoadUsers(db);
    const int index = admin::login::FindUser(users, login);
    bool ok = false;
    if (index < 0) {
        passwords::Verify(m_dummyHash, password);
    } else if (!passwords::IsHash(users[index].user.pwd)) {
        // A password stored in plain text (left from older versions) is replaced by its
        // hash at the next login of the desktop program; the portal, with its read-only
        // account, does not take it.
        logLine(QStringLiteral("Портал: у пользователя \"") + logged(login) +
                QStringLiteral("\" пароль ещё не заменён хешем: вход в портал после входа в программу "
                               "администрирования"));
    } else {
        ok = admin::login::PasswordMatches(users[index].user, password);
    }
    const std::optional<PortalUser> user = ok ? LoadPortalUser(db, users[index].user.id_people) : std::nullopt;
    if (!user) {
        m_limiter.recordFailure(r.peer, login, now);
        logLine(QStringLiteral("Портал: неудачный вход пользователя \"") + logged(login) + QStringLiteral("\" с ") +
                r.peer);
        loginPage(r, QStringLiteral("Неверное имя пользователя или пароль"), 401);
        return;
    }
    m_limiter.recordSuccess(login);
    m_sessions.purge(now); // the expired sessions of those who never logged out
    const Session s = m_sessions.create(user->peopleId, user->login, now);
    setCookie(r.res, SetCookieValue(kSessionCookie, s.id, r.secure));
    setCookie(r.res, SetCookieValue(kLoginCookie, "", r.secure, 0));
    logLine(QStringLiteral("Портал: вход пользователя \"") + logged(user->login) + QStringLiteral("\" с ") + r.peer);
    Redirect(r.res, QStringLiteral("/"));
}

void WebServer::logoutPost(WebRequest &r)
{
    const QByteArray id = CookieValue(header(r.req, "Cookie"), kSessionCookie);
    const std::optional<Session> s = m_sessions.find(id, QDateTime::currentDateTimeUtc());
    if (s) {
        const WebParams p(paramsOf(r.req));
        p.allowOnly({QStringLiteral("csrf")});
        if (!TokensEqual(s->csrf, p.raw(QStringLiteral("csrf")).toLatin1())) {
            SendError(r.res, 403, QStringLiteral("Форма устарела: обновите страницу."));
            return;
        }
        m_sessions.remove(s->id);
        logLine(QStringLiteral("Портал: выход пользователя \"") + logged(s->login) + QLatin1Char('"'));
    }
    setCookie(r.res, SetCookieValue(kSessionCookie, "", r.secure, 0));
    Redirect(r.res, QStringLiteral("/login"));
}

void WebServer::setUpRoutes()
{
    httplib::Server &http = *m_http;
    // The library's default also sets SO_REUSEPORT: a second portal on the same port would
    // share it silently instead of being refused. Only SO_REUSEADDR (a restart finds the
    // port free at once).
    http.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    http.new_task_queue = [threads = m_settings.threads] { return new httplib::ThreadPool(size_t(threads)); };
    http.set_payload_max_length(64 * 1024);
    http.set_read_timeout(15);
    http.set_write_timeout(60);
    http.set_keep_alive_max_count(100);
    http.set_keep_alive_timeout(10);

    // Every answer: the security headers; a page of calls is never cached.
    http.set_post_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        res.set_header("Content-Security-Policy", "default-src 'self'; script-src 'self'; style-src 'self'; "
                                                  "img-src 'self' data:; form-action 'self'; frame-ancestors 'none'; "
                                                  "base-uri 'none'; object-src 'none'");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        if (req.path.rfind("/static/", 0) == 0)
            res.set_header("Cache-Control", "private, max-age=3600");
        else
            res.set_header("Cache-Control", "no-store");
        if (m_settings.tls())
            res.set_header("Strict-Transport-Security", "max-age=31536000");
    });
    // Errors of the library itself (no route, a request too large): a page of our own.
    http.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return;
        const int status = res.status;
        if (status == 404)
            SendError(res, 404, QStringLiteral("Такой страницы нет."));
        else if (status == 413)
            SendError(res, 413, QStringLiteral("Запрос слишком велик."));
        else
            SendError(res, status, QStringLiteral("Запрос не выполнен."));
    });
    // An error that escapes a handler: logged, and a page that names no statement.
    http.set_exception_handler([this](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
        QString text;
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            text = QString::fromUtf8(e.what());
        } catch (...) {
            text = QStringLiteral("unknown error");
        }
        logLine(QStringLiteral("Портал: ошибка при ") + QString::fromStdString(req.path) + QStringLiteral(": ") + text);
        SendError(res, 500, QStringLiteral("Внутренняя ошибка сервера. Сведения записаны в журнал."));
    });

    const auto guarded = [this](auto handler) {
        return [this, handler](const httplib::Request &req, httplib::Response &res) {
            WebRequest r = request(req, res);
            try {
                handler(r);
            } catch (const ParamError &e) {
                SendError(res, 400, e.text);
            } catch (const BadQuery &e) {
                SendError(res, 400, e.text());
            } catch (const AccessRefused &e) {
                logLine(QStringLiteral("Портал: отказано в доступе к ") + QString::fromStdString(req.path) +
                        QStringLiteral(" (с ") + r.peer + QStringLiteral("): ") + e.text());
                SendError(res, 403, e.text());
            }
        };
    };
    // A page of a logged-in user: the session, the user as the database has them now (a
    // user whose login was taken away is logged out), then the page.
    const auto page = [this, guarded](PageHandler handler) {
        return guarded([this, handler](WebRequest &r) {
            const std::optional<Session> s = session(r);
            if (!s)
                return;
            const std::optional<PortalUser> user = LoadPortalUser(database(), s->peopleId);
            if (!user) {
                m_sessions.remove(s->id);
                Redirect(r.res, QStringLiteral("/login"));
                return;
            }
            PageContext context{r, database(), *user, *s, m_log};
            handler(context);
        });
    };

    http.Get("/static/portal.css", [](const httplib::Request &, httplib::Response &res) {
        static const std::string css = resourceText(QStringLiteral(":/portal/portal.css"));
        res.set_content(css, "text/css; charset=utf-8");
    });
    http.Get("/login", guarded([this](WebRequest &r) {
                 const QByteArray id = CookieValue(header(r.req, "Cookie"), kSessionCookie);
                 if (m_sessions.find(id, QDateTime::currentDateTimeUtc()))
                     Redirect(r.res, QStringLiteral("/"));
                 else
                     loginPage(r, QString(), 200);
             }));
    http.Post("/login", guarded([this](WebRequest &r) { loginPost(r); }));
    http.Post("/logout", guarded([this](WebRequest &r) { logoutPost(r); }));
    for (const PageRoute &route : PageRoutes())
        http.Get(route.path, page(route.handler));
}

} // namespace portal
