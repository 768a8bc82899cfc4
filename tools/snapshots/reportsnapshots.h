#pragma once

#include "administration/reports/core/reportvariables.h"
#include "administration/reports/core/rowsource.h"

#include <memory>

namespace snapshots {

// Registers the report windows for the snapshots program: the print dialog, the
// choice dialog, the saved-report viewer and two previews.
void RegisterReportSnapshots();

// A month of outgoing calls of a small firm, sorted by department and time, with
// the columns the shipped templates read (dp_name, pe_name, IntNumb, ats_DateTime,
// CallNumb, Direction, SpeakTimeSec, ring_money); the same rows on every run.
std::unique_ptr<reports::RowSource> SampleReportRows();
// The firm and the period of the sample rows as report variables.
reports::ReportVariables SampleReportVariables();

} // namespace snapshots
