#pragma once

#include <QString>

namespace browsing {

// The queries of the dialling code reference window.
namespace codereference {

QString PlanListQuery();
QString ZoneListQuery();
// The codes of a plan; zoneId < 0 for all zones.
QString PlanCodesQuery(qint64 planId, qint64 zoneId = -1);
// Codes of the plan containing the typed text (quoted; % and _ act as LIKE patterns).
QString CodeSearchQuery(qint64 planId, const QString &text);
QString NameSearchQuery(qint64 planId, const QString &text);

} // namespace codereference

} // namespace browsing
