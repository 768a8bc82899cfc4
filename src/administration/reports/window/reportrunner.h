#pragma once

// How the program shows reports: a saved report (.frp) in the preview.

#include <QString>

class QWidget;

namespace reports {

// The preview's caption for a saved report opened from a file.
inline const QString kSavedReportsTitle = QStringLiteral("Просмотр сохраненных отчетов");

// Loads the saved report of `path` and shows it in the preview (modal). Raises AppError,
// naming the file, when it is not a readable saved report.
void ShowSavedReport(const QString &path, QWidget *parent = nullptr);

} // namespace reports
