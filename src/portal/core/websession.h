#pragma once

// The portal's sessions: random ids in a cookie, a form token per session, idle and
// absolute expiry. GUI-free and thread-safe: the server's worker threads share one store.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <chrono>
#include <mutex>
#include <optional>

namespace portal {

// A random token of `bytes` bytes from libsodium's generator, as lowercase hex.
QByteArray RandomToken(int bytes = 32);

// Compares two tokens in time independent of where they differ; false when the lengths differ or either is empty.
bool TokensEqual(const QByteArray &a, const QByteArray &b);

// One logged-in user.
struct Session {
    QByteArray id;   // the cookie's value
    QByteArray csrf; // the token every form of this session carries
    int peopleId = 0;
    QString login; // the name the user logged in with
    QDateTime created;
    QDateTime lastSeen;
};

struct SessionLimits {
    std::chrono::seconds idle{std::chrono::minutes(30)};
    std::chrono::seconds absolute{std::chrono::hours(12)};
};

class SessionStore {
public:
    explicit SessionStore(SessionLimits limits = {});

    // A new session with fresh id and form token (a login always gets a new id).
    Session create(int peopleId, const QString &login, const QDateTime &now);
    // The live session of id, its last use moved to now; nothing for an unknown id or one
    // idle longer than the idle limit or older than the absolute limit (which is removed).
    std::optional<Session> find(const QByteArray &id, const QDateTime &now);
    void remove(const QByteArray &id);
    // Drops every expired session; returns how many.
    int purge(const QDateTime &now);
    int size() const;
    const SessionLimits &limits() const { return m_limits; }

private:
    bool expired(const Session &s, const QDateTime &now) const;

    SessionLimits m_limits;
    mutable std::mutex m_mutex;
    QHash<QByteArray, Session> m_sessions;
};

// The cookie names: the session and the token of the login form (before a session exists).
inline constexpr char kSessionCookie[] = "talvora_sid";
inline constexpr char kLoginCookie[] = "talvora_login";

// The value of cookie `name` in a Cookie request header ("a=1; b=2"); empty when absent.
QByteArray CookieValue(const QByteArray &cookieHeader, const QByteArray &name);

// A Set-Cookie value: HttpOnly, SameSite=Strict, Path=/, Secure when secure; Max-Age
// when maxAgeSeconds >= 0 (0 deletes it), else a cookie of the browser's session.
// The value must be a token of RandomToken (no separators).
QByteArray SetCookieValue(const QByteArray &name, const QByteArray &value, bool secure, qint64 maxAgeSeconds = -1);

} // namespace portal
