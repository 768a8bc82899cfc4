#pragma once

// The evaluation of the alert rules and budgets over the new calls: each alert raised once
// (stored with the calls that raised it, so that a later look at the same calls, a rating
// run over them included, does not raise it again), and what is told of a raised alert.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Database;
class LogFile;

namespace alerts {

// The calls an evaluation looks at: those written since the last evaluation (the mark of
// alert_state), and with a period also the calls of its days (after a rating, when the
// calls have their money).
struct EvaluationScope {
    bool newCalls = true;
    QDate from, to; // a period of whole days; invalid: none
};

struct RaisedAlert {
    qint64 id = 0;
    int severity = 0;
    QString title;
    QString text;
    QStringList recipients;
};

struct EvaluationResult {
    qint64 lastPhone = 0;      // the mark after the evaluation
    QList<RaisedAlert> raised; // new alerts (a threshold alert that grew is not among them)
    int grown = 0;             // threshold alerts that got more calls
};

// Evaluates the enabled rules and the budgets over scope. Raises AppError when a statement
// fails; the alerts stored before it stay, and the mark moves only after a complete run.
EvaluationResult EvaluateAlerts(Database &db, const EvaluationScope &scope = {});

// The log line of an alert (without the date).
QString AlertLogText(const RaisedAlert &alert);
// A line in log for each alert and, when the program runs as a systemd service (its
// journal takes standard error), the same on standard error.
void LogAlerts(const LogFile &log, const QList<RaisedAlert> &alerts);

// Whether this process runs under systemd (INVOCATION_ID or JOURNAL_STREAM set).
bool RunsUnderSystemd();

// How the mail of the raised alerts goes after a job: at once on the job's connection (the
// command line), or on a connection of its own in a worker thread, one run at a time, so
// that a slow mail server never holds up the window.
enum class AlertMailing { Inline, Background };

// Makes the end of every import and rating run of this process evaluate the alerts
// (rating::SetJobEndHandler): the new calls after an import, those of the period after a
// rating; the raised ones are logged and mailed. Set by the programs at their start.
void EvaluateAfterJobs(AlertMailing mailing = AlertMailing::Inline);

} // namespace alerts
