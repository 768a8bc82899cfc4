#pragma once

// The raised alerts as the windows and the web portal show them, their calls, and their
// acknowledgement.

#include "shared/core/userright.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class Database;

namespace alerts {

struct Alert {
    qint64 id = 0;
    QDateTime raised;
    int severity = 0;
    QString title;
    QString text;
    qint64 rule = 0;   // the rule that raised it (0: a budget)
    qint64 budget = 0; // the budget that raised it (0: a rule)
    int ext = 0;
    int calls = 0;
    double money = 0;
    QString recipients;
    int mail = 0; // 0 nothing to send, 1 waiting, 2 sent
    bool acknowledged = false;
    QString acknowledgedBy;
    QDateTime acknowledgedAt;
};

struct AlertFilter {
    bool unacknowledgedOnly = false;
    QDate from, to; // the days it was raised on; invalid: any
    int limit = 1000;
};

// The alerts of the filter, the newest first.
QString AlertsQuery(const AlertFilter &filter);
QList<Alert> ReadAlerts(Database &db, const AlertFilter &filter = {});
// How many alerts nobody has acknowledged yet.
qint64 UnacknowledgedAlertCount(Database &db);
// The calls of an alert: date and time, extension, line, number, direction, seconds, money.
QString AlertCallsQuery(qint64 alertId);
// Marks the alert acknowledged by user now. NotAdministrator for anybody but an administrator.
void AcknowledgeAlert(Database &db, UserRight right, qint64 alertId, const QString &user);

} // namespace alerts
