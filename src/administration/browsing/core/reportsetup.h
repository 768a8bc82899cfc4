#pragma once

#include "administration/browsing/core/reportqueries.h"

#include <QDateTime>
#include <QString>

class Database;

namespace reports {
class ReportVariables;
}

namespace browsing {

// Sets every variable a menu report gets: the firm's values and dates of
// initializeRepConsts, then the report's own (ReportVariableValues).
void SetReportVariables(Database &db, reports::ReportVariables &variables, const ReportDescriptor &report,
                        const ReportRequest &request, const QString &orgName, const QString &numbers = {},
                        const QDateTime &now = QDateTime::currentDateTime());

} // namespace browsing
