#pragma once

// Reports of the "Печать" menu mailed as PDF attachments (`talvora mail-report`): to
// each unit's head the report of their own department or division, or the whole report
// to fixed addresses. A report without rows is not attached: a short mail says that the
// period had no calls. A mail the server does not take waits in the outbox (mailoutbox.h).

#include "administration/browsing/core/reportqueries.h"
#include "shared/core/mailoutbox.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Database;
class LogFile;

namespace reports {
struct Template;
}

namespace browsing {

// The period a word names, as of `today`: "last-month" (the whole month before),
// "last-week" (Monday to Sunday of the week before), "yesterday". False for another word.
bool MailReportPeriod(const QString &word, const QDate &today, QDate *from, QDate *to);

// A unit's head as ats_unit_heads names them, with their address (ats_people.email,
// trimmed; empty when none) and the unit's name.
struct UnitHead {
    qint64 people = 0;
    QString name;
    QString email;
    ReportUnit unit;
    QString unitName;
};
// The heads of every unit (units of one organisation with an organisation key that is
// not AllOrgKey: the heads' own organisation, ats_people.org), by unit and name.
QString UnitHeadsQuery(const QString &orgKey);
QList<UnitHead> ReadUnitHeads(Database &db, const QString &orgKey);

struct MailReportJob {
    const ReportDescriptor *report = nullptr; // a period report
    QDate from;
    QDate to;
    QString orgKey = QString::fromLatin1(AllOrgKey);
    QStringList fixedTo; // these addresses get the whole report
    bool heads = true;   // each unit's heads get their unit's report
    QString workFolder;  // where the PDFs are made (removed after)
};

struct MailReportOutcome {
    int sent = 0;      // mails the server took
    int queued = 0;    // mails kept in the outbox for later
    int empty = 0;     // of those, mails that say the report had no calls
    int noAddress = 0; // heads without an address (logged)
    int failed = 0;    // reports that could not be made or mails not even kept
    QStringList lines; // what was done, a line per mail, for the terminal
    bool ok() const { return queued == 0 && noAddress == 0 && failed == 0; }
};

// The subject of a report's mail: "Отчёт «Сотрудники» за 01.12.2026–31.12.2026" and the
// unit's name after " — " when there is one.
QString MailReportSubject(const ReportDescriptor &report, const QDate &from, const QDate &to, const QString &unitName);

// Makes and mails the reports of the job. Every mail goes through DeliverMail (failures
// logged and kept in the outbox); every report that cannot be made is logged and counted.
MailReportOutcome MailReports(Database &db, const reports::Template &report, const MailReportJob &job,
                              const MailTransport &transport, MailOutbox &outbox, const LogFile &log);

} // namespace browsing
