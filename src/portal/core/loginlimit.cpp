#include "portal/core/loginlimit.h"

#include <algorithm>

namespace portal {

LoginLimiter::LoginLimiter(LoginLimits limits) : m_limits(limits) {}

QString LoginLimiter::nameKey(const QString &login)
{
    return login.trimmed().toLower();
}

qint64 LoginLimiter::waitFor(QHash<QString, Failures> &table, const QString &key, int limit, const QDateTime &now)
{
    const auto it = table.find(key);
    if (it == table.end())
        return 0;
    Failures &failures = *it;
    const QDateTime from = now.addSecs(-m_limits.window.count());
    failures.erase(std::remove_if(failures.begin(), failures.end(), [&](const QDateTime &t) { return t <= from; }),
                   failures.end());
    if (failures.isEmpty()) {
        table.erase(it);
        return 0;
    }
    if (failures.size() < limit)
        return 0;
    // The failures are kept in time order: the attempt may go on once enough of the
    // oldest have left the window.
    const QDateTime freed = failures[failures.size() - limit].addSecs(m_limits.window.count());
    return std::max<qint64>(1, now.secsTo(freed));
}

qint64 LoginLimiter::waitSeconds(const QString &peer, const QString &login, const QDateTime &now)
{
    std::lock_guard lock(m_mutex);
    return std::max(waitFor(m_byPeer, peer, m_limits.perPeer, now),
                    waitFor(m_byLogin, nameKey(login), m_limits.perLogin, now));
}

void LoginLimiter::sweep(QHash<QString, Failures> &table, const QDateTime &now)
{
    if (table.size() < kSweepSize)
        return;
    const QDateTime from = now.addSecs(-m_limits.window.count());
    for (auto it = table.begin(); it != table.end();) {
        if (it->isEmpty() || it->last() <= from)
            it = table.erase(it);
        else
            ++it;
    }
}

void LoginLimiter::recordFailure(const QString &peer, const QString &login, const QDateTime &now)
{
    std::lock_guard lock(m_mutex);
    sweep(m_byPeer, now);
    sweep(m_byLogin, now);
    m_byPeer[peer].append(now);
    m_byLogin[nameKey(login)].append(now);
}

qsizetype LoginLimiter::trackedKeys() const
{
    std::lock_guard lock(m_mutex);
    return m_byPeer.size() + m_byLogin.size();
}

void LoginLimiter::recordSuccess(const QString &login)
{
    std::lock_guard lock(m_mutex);
    m_byLogin.remove(nameKey(login));
}

} // namespace portal
