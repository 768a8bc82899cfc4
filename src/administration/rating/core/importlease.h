#pragma once

// Keeps two programs from importing new calls into one database at the same moment
// (both would copy the same raw calls), also when they work through two nodes of a
// Galera cluster: a lease in the one row of ats_import_lease, taken by one UPDATE that
// matches the row only while it is free or expired, committed at once. On one server a
// second taker waits for the first one's commit and then matches no row; on a cluster
// certification lets one commit win and refuses the other with a deadlock error; either
// way the second one is told the import is busy. The holder renews the lease while it
// works and frees it at the end; a lease left by a program that died expires after
// ImportLease::kSeconds by the server's clock.
//
// A lease is also tied to the connection that took it: the holder keeps a named lock of
// its own (GET_LOCK) on that connection, and its holder text names the server it talks
// to and the lock. The server frees the lock when the connection ends (the program was
// killed, the server crashed and came back), so a taker on the same server sees at once
// that the holder is gone and takes the lease over. A holder on another node of a
// cluster (named locks are each node's own) is waited for until its lease expires; the
// refusal then says how long that can take.

#include <QElapsedTimer>
#include <QString>

class Database;

namespace rating {

// The statements of the lease; `holder` names the program that holds it.
QString LeaseTakeSql(const QString &holder, int seconds);
// Takes over the lease from `stale`, a holder whose connection has ended.
QString LeaseTakeOverSql(const QString &stale, const QString &holder, int seconds);

// The parts of a holder text: "<server>|<computer> <pid> L:<lock token>" (the token only
// where the holder keeps its named lock). Empty parts for an older holder text.
struct LeaseHolder {
    QString node;
    QString program;   // what the refusal names: computer and process
    QString lockToken; // empty: no named lock to ask about
};
LeaseHolder ParseLeaseHolder(const QString &holder);
// The named lock of a holder's token.
QString LeaseLockName(const QString &token);
QString LeaseRenewSql(const QString &holder, int seconds);
QString LeaseReleaseSql(const QString &holder);

class ImportLease {
public:
    // A lease not renewed for this long is free for the next import.
    static constexpr int kSeconds = 300;
    // renew() writes at most this often.
    static constexpr int kRenewSeconds = 10;

    // Takes the lease on db's connection; JobBusyError ("Импорт новых звонков
    // невозможен: ...") when another program holds it, AppError when the server fails.
    explicit ImportLease(Database &db);
    // Frees the lease (a failure is passed over: the lease then expires).
    ~ImportLease();
    ImportLease(const ImportLease &) = delete;
    ImportLease &operator=(const ImportLease &) = delete;

    // Moves the expiry on (only every kRenewSeconds unless `now`). AppError when the
    // lease is no longer ours (it expired and another program took it).
    void renew(bool now = false);
    const QString &holder() const { return m_holder; }

private:
    bool tryTake();
    // The taker's refusal: who holds the lease and, where its end cannot be seen from
    // here, how long it can still hold it.
    QString busyText();

    Database &m_db;
    QString m_node;
    QString m_lockName; // empty when the server gave no named lock
    QString m_holder;
    QElapsedTimer m_sinceRenewal;
};

} // namespace rating
