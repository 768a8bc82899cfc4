#pragma once

// Failed logins counted per peer address and per login name: after too many failures in
// the window, further attempts from that peer or for that name are refused until the
// oldest failure leaves the window. GUI-free and thread-safe.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <mutex>

namespace portal {

struct LoginLimits {
    int perLogin = 5; // failures of one name within the window
    int perPeer = 20; // failures from one address within the window
    std::chrono::seconds window{std::chrono::minutes(15)};
};

class LoginLimiter {
public:
    explicit LoginLimiter(LoginLimits limits = {});

    // Seconds the attempt must wait, 0 when it may go on. The name is compared without
    // letter case and the blanks around it, as the login compares it.
    qint64 waitSeconds(const QString &peer, const QString &login, const QDateTime &now);
    void recordFailure(const QString &peer, const QString &login, const QDateTime &now);
    // A successful login clears its name's failures (not the peer's: one good password
    // does not open the door for guessing the others).
    void recordSuccess(const QString &login);
    // The names and addresses with failures still counted.
    qsizetype trackedKeys() const;
    static constexpr qsizetype kSweepSize = 4096;

private:
    using Failures = QList<QDateTime>;
    static QString nameKey(const QString &login);
    qint64 waitFor(QHash<QString, Failures> &table, const QString &key, int limit, const QDateTime &now);
    // Drops the failures that left the window from a table grown to kSweepSize keys, so
    // that guesses from many addresses or for many names do not fill the memory.
    void sweep(QHash<QString, Failures> &table, const QDateTime &now);

    LoginLimits m_limits;
    mutable std::mutex m_mutex;
    QHash<QString, Failures> m_byPeer;
    QHash<QString, Failures> m_byLogin;
};

} // namespace portal
