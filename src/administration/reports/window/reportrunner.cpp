#include "administration/reports/window/reportrunner.h"

#include "administration/reports/core/reportfile.h"
#include "administration/reports/window/reportpreview.h"

namespace reports {

void ShowSavedReport(const QString &path, QWidget *parent)
{
    ReportPreview preview(LoadPreparedReport(path), {}, parent);
    preview.setWindowTitle(kSavedReportsTitle);
    preview.exec();
}

} // namespace reports
