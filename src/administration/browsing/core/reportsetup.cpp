#include "administration/browsing/core/reportsetup.h"

#include "administration/reports/core/reportvariables.h"

namespace browsing {

void SetReportVariables(Database &db, reports::ReportVariables &variables, const ReportDescriptor &report,
                        const ReportRequest &request, const QString &orgName, const QString &numbers,
                        const QDateTime &now)
{
    reports::initializeRepConsts(db, variables, now);
    for (const auto &[name, value] : ReportVariableValues(report, request, orgName, numbers))
        variables.set(name, value);
}

} // namespace browsing
