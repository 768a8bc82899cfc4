#include "portal/core/websession.h"

#include <sodium.h>
#include <stdexcept>

namespace portal {

namespace {

void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium cannot be initialised");
}

} // namespace

QByteArray RandomToken(int bytes)
{
    ensureSodium();
    QByteArray raw(bytes, '\0');
    randombytes_buf(raw.data(), size_t(raw.size()));
    return raw.toHex();
}

bool TokensEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.isEmpty() || a.size() != b.size())
        return false;
    ensureSodium();
    return sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

SessionStore::SessionStore(SessionLimits limits) : m_limits(limits) {}

Session SessionStore::create(int peopleId, const QString &login, const QDateTime &now)
{
    Session s;
    s.id = RandomToken();
    s.csrf = RandomToken();
    s.peopleId = peopleId;
    s.login = login;
    s.created = now;
    s.lastSeen = now;
    std::lock_guard lock(m_mutex);
    m_sessions.insert(s.id, s);
    return s;
}

bool SessionStore::expired(const Session &s, const QDateTime &now) const
{
    return s.lastSeen.secsTo(now) > m_limits.idle.count() || s.created.secsTo(now) > m_limits.absolute.count();
}

std::optional<Session> SessionStore::find(const QByteArray &id, const QDateTime &now)
{
    if (id.isEmpty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return std::nullopt;
    if (expired(*it, now)) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    it->lastSeen = now;
    return *it;
}

void SessionStore::remove(const QByteArray &id)
{
    std::lock_guard lock(m_mutex);
    m_sessions.remove(id);
}

int SessionStore::purge(const QDateTime &now)
{
    std::lock_guard lock(m_mutex);
    int dropped = 0;
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (expired(*it, now)) {
            it = m_sessions.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

int SessionStore::size() const
{
    std::lock_guard lock(m_mutex);
    return int(m_sessions.size());
}

QByteArray CookieValue(const QByteArray &cookieHeader, const QByteArray &name)
{
    for (const QByteArray &part : cookieHeader.split(';')) {
        const QByteArray item = part.trimmed();
        const int eq = item.indexOf('=');
        if (eq > 0 && item.left(eq).trimmed() == name)
            return item.mid(eq + 1).trimmed();
    }
    return {};
}

QByteArray SetCookieValue(const QByteArray &name, const QByteArray &value, bool secure, qint64 maxAgeSeconds)
{
    QByteArray text = name + '=' + value + "; Path=/; HttpOnly; SameSite=Strict";
    if (maxAgeSeconds >= 0)
        text += "; Max-Age=" + QByteArray::number(maxAgeSeconds);
    if (secure)
        text += "; Secure";
    return text;
}

} // namespace portal
