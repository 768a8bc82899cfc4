#include "administration/reports/window/reportrunner.h"

#include "administration/reports/core/reportfile.h"
#include "administration/reports/core/reportjob.h"
#include "administration/reports/window/reportdesigner.h"
#include "administration/reports/window/reportpreview.h"
#include "shared/window/timedmessage.h"

#include <QDir>
#include <QFileInfo>

namespace reports {

namespace {

const QString kTemplateErrorCaption = QStringLiteral("Шаблон отчета");

void ShowTemplateError(const TemplateError &e, const LogFile &log)
{
    log.tryDated(QStringLiteral(", Ошибка в шаблоне отчета ") + e.text());
    TimedMessageDlg(kTemplateErrorCaption, QStringLiteral("Ошибка в шаблоне отчета:\n") + e.text(), mtError, mbOK,
                    false, 0);
}

void OpenDesigner(QWidget *parent, Database &db, const QString &templateName, const QString &sql,
                  const ReportVariables &variables, const LogFile &log, const std::function<void()> &whenEmpty)
{
    // Read where it is found (the user's own or the shipped one), saved into the
    // program folder's shablon/: the shipped one may be read-only.
    const QString path = TemplatePath(templateName);
    const QString savePath = OwnTemplatePath(templateName);
    QDir().mkpath(QFileInfo(savePath).absolutePath());
    QString text;
    try {
        text = ReadTemplateText(path);
    } catch (const TemplateError &e) {
        ShowTemplateError(e, log);
        return;
    }
    RowSample sample;
    {
        const auto rows = OpenReportRows(db, sql);
        sample = ReadRows(*rows, kDesignerRows);
    }
    if (whenEmpty && sample.rows.empty())
        whenEmpty();
    TfrmReportDesigner designer(savePath, text, std::move(sample), variables, log, parent);
    designer.setRowsOpener([&db, sql] { return OpenReportRows(db, sql); });
    designer.setRowsExporter([&db, sql](const QString &file) { ExportQueryXlsx(db, sql, file); });
    designer.exec();
}

} // namespace

void ShowSavedReport(const QString &path, QWidget *parent)
{
    ReportPreview preview(LoadPreparedReport(path), {}, parent);
    preview.setWindowTitle(kSavedReportsTitle);
    preview.exec();
}

void PrintReport(QWidget *parent, Database &db, const QString &templateName, const QString &sql,
                 const ReportVariables &variables, const LogFile &log, bool designer,
                 const std::function<void()> &whenEmpty)
{
    if (designer) {
        OpenDesigner(parent, db, templateName, sql, variables, log, whenEmpty);
        return;
    }
    std::shared_ptr<const Template> report;
    try {
        report = LoadReportTemplate(templateName);
    } catch (const TemplateError &e) {
        ShowTemplateError(e, log);
        return;
    }
    auto rows = std::make_unique<CountingRowSource>(OpenReportRows(db, sql));
    const std::shared_ptr<const qint64> rowsRead = rows->counter();
    ReportJob job = StartReport(std::move(report), std::move(rows), variables, log);
    if (whenEmpty && *rowsRead == 0)
        whenEmpty();
    ReportPreview preview(std::move(job.firstPages), std::move(job.producer), parent);
    preview.setRowsExporter([&db, sql](const QString &path) { ExportQueryXlsx(db, sql, path); });
    preview.exec();
}

} // namespace reports
