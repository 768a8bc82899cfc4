#pragma once

// Mail that could not be sent is kept, one file per message, in the outbox folder
// (mail-outbox/ of the program folder) and sent again by later runs, at growing
// intervals, until the server takes it: nothing is lost, and every failed attempt is a
// line in the log. A file is written atomically and readable by its owner only (a
// report holds calls); it is removed only once the server has taken the message.

#include "shared/core/mailsender.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class LogFile;

// Sends one message (SendMail with the settings, or a test's own).
using MailTransport = std::function<MailResult(const MailMessage &)>;
// SendMail with these settings.
MailTransport SmtpTransport(const MailSettings &settings);

// When a message that failed `attempts` times is tried again: 5 minutes after the
// first failure, doubling with each further one, at most 6 hours apart.
QDateTime NextMailAttempt(int attempts, const QDateTime &failedAt);

struct QueuedMail {
    QString file; // the outbox file
    MailMessage message;
    int attempts = 0;
    QDateTime queued;
    QDateTime nextAttempt;
    QString lastError;
};

class MailOutbox {
public:
    // GetAppDir() + "mail-outbox" when folder is empty.
    explicit MailOutbox(QString folder = {});

    const QString &folder() const { return m_folder; }

    // Keeps a message that failed `attempts` times with `error`. Returns the file, or
    // an empty text with writeError set.
    QString add(const MailMessage &message, int attempts, const QString &error, const QDateTime &now,
                QString *writeError);
    // Rewrites a queued message's attempts, next attempt and error (atomically).
    bool update(const QueuedMail &mail, QString *writeError);
    bool remove(const QueuedMail &mail);

    // The queued messages, oldest first. A file that cannot be read is named in
    // `unreadable` and left where it is.
    QList<QueuedMail> entries(QStringList *unreadable = nullptr) const;

private:
    QString m_folder;
};

struct MailDelivery {
    bool sent = false;
    bool queued = false; // not sent now: kept in the outbox for later
    QString error;       // why it was not sent (or could not even be kept)
};

// Sends a message; when that fails, logs the failure and keeps the message in the
// outbox. The log line names the subject and recipients, never the password.
MailDelivery DeliverMail(const MailTransport &transport, const MailMessage &message, MailOutbox &outbox,
                         const LogFile &log, const QDateTime &now = QDateTime::currentDateTime());

struct OutboxRun {
    int sent = 0;       // delivered now and removed
    int failed = 0;     // tried now and failed again (logged, kept)
    int waiting = 0;    // not yet due
    int unreadable = 0; // files that could not be read (logged, kept)
    bool busy = false;  // another run was sending the outbox: nothing was done
};

// Tries the queued messages that are due by `now` (all of them with `all`), one at a
// time; only one run at a time sends an outbox (a lock file in its folder).
OutboxRun RetryOutbox(const MailTransport &transport, MailOutbox &outbox, const LogFile &log,
                      const QDateTime &now = QDateTime::currentDateTime(), bool all = false);
