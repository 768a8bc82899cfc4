#pragma once

// How the program shows reports: a report of a template filled from a query in the
// preview (or in the designer), a saved report (.frp) in the preview.

#include "administration/reports/core/reportvariables.h"
#include "shared/core/applog.h"

#include <QString>

#include <functional>

class Database;
class QWidget;

namespace reports {

// The preview's caption for a saved report opened from a file.
inline const QString kSavedReportsTitle = QStringLiteral("Просмотр сохраненных отчетов");

// The rows the designer keeps for its live preview.
constexpr int kDesignerRows = 500;

// Loads the saved report of `path` and shows it in the preview (modal). Raises AppError,
// naming the file, when it is not a readable saved report.
void ShowSavedReport(const QString &path, QWidget *parent = nullptr);

// Runs a report: the template `templateName` of the folder shablon filled from the rows
// of `sql` with `variables` (the caller has set them, initializeRepConsts included).
// `designer` opens the report designer on the template instead of the preview (modal
// either way); the preview shows the first pages at once and lays out the rest while
// it is open, prints through the print dialog and also saves the rows to Excel.
// A template that cannot be read is shown in a box naming the file (and the line and
// column) and logged to `log`; a template error with the designer wanted opens the
// designer at the error. A failing query raises AppError (already logged by the
// database) for the caller's handler to show.
// `whenEmpty`, when given, is called before the window opens when the query has no rows
// (the menu reports' "nothing found" box; the report is shown all the same).
void PrintReport(QWidget *parent, Database &db, const QString &templateName, const QString &sql,
                 const ReportVariables &variables, const LogFile &log, bool designer,
                 const std::function<void()> &whenEmpty = {});

} // namespace reports
