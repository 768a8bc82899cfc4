#pragma once

// The layout of a report: a template filled from rows and report variables gives
// the pages of a PreparedReport, a few pages at a time.

#include "administration/reports/core/reportpage.h"
#include "administration/reports/core/reporttemplate.h"
#include "administration/reports/core/reportvariables.h"
#include "administration/reports/core/rowsource.h"
#include "shared/core/applog.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

namespace reports {

class ReportLayout {
public:
    // The template and the rows must outlive the layout. Expression faults are
    // written to log once each (and the text stays empty); user-function faults
    // as "frReport1UserFunction -> " lines.
    ReportLayout(const Template &report, RowSource &rows, ReportVariables variables, LogFile log);
    ~ReportLayout();
    ReportLayout(const ReportLayout &) = delete;
    ReportLayout &operator=(const ReportLayout &) = delete;

    // Appends at least `pages` finished pages to report (fewer at the end) together
    // with the styles and pictures they use; true while more remain. Call it with
    // the same report every time.
    bool produce(PreparedReport &report, int pages);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A producer for the preview and the command line: owns the template and the rows.
PageProducer MakePageProducer(std::shared_ptr<const Template> report, std::unique_ptr<RowSource> rows,
                              ReportVariables variables, LogFile log, int pagesPerCall = 10);

// Lays out the whole report at once.
PreparedReport LayOutReport(const Template &report, RowSource &rows, const ReportVariables &variables,
                            const LogFile &log);

} // namespace reports
