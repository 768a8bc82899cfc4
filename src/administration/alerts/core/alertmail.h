#pragma once

// The e-mail of the raised alerts to their recipients, through the program's mail
// (Setting/mail.ini, shared/core/mailsender.h). A message that cannot be sent now is kept
// in the mail outbox and sent again by later runs (MailOutbox): nothing is lost.

#include "shared/core/mailoutbox.h"

#include <QString>

class Database;
class LogFile;

namespace alerts {

// alert_raised.mail
enum MailState { MailNone = 0, MailWaiting = 1, MailSent = 2, MailKept = 3 };

// The message of an alert: subject, body with its calls (at most the first 50).
MailMessage AlertMessage(Database &db, qint64 alertId);

struct AlertMailRun {
    int sent = 0;   // taken by the server now
    int kept = 0;   // kept in the outbox for a later try
    int failed = 0; // neither sent nor kept: still waiting in the database, tried next run
};

// Sends the waiting alerts (mail 1), oldest first, at most `limit` of them; each is marked
// sent (2) or kept in the outbox (3). Failures are logged (by DeliverMail). Then the outbox's
// due messages are tried again.
AlertMailRun SendAlertMail(Database &db, const MailTransport &transport, MailOutbox &outbox, const LogFile &log,
                           int limit = 100);

// The same with the program's mail settings; when they are missing or faulty, the alerts
// keep waiting and that is logged once per process.
AlertMailRun SendAlertMailBySettings(Database &db, const LogFile &log);

} // namespace alerts
