#pragma once

// The report designer: the text of a template on the left, the first pages it gives on
// the right, laid out again a moment after typing stops from the rows and variables the
// report was started with; a template error shows in the status line with its place.

#include "administration/reports/core/reportjob.h"
#include "administration/reports/window/reportpreview.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;

namespace reports {

class PageView;
class TemplateEditor;

class TfrmReportDesigner : public QDialog {
    Q_OBJECT

public:
    // A fresh source of all the report's rows, for the full preview.
    using RowsOpener = std::function<std::unique_ptr<RowSource>()>;

    // `path` is the template file that "Сохранить" writes; `text` its contents. The
    // rows lay out the live preview (and the full one when no opener is set).
    TfrmReportDesigner(QString path, const QString &text, RowSample rows, ReportVariables variables, LogFile log,
                       QWidget *parent = nullptr);
    ~TfrmReportDesigner() override;

    void setRowsOpener(RowsOpener opener) { m_openRows = std::move(opener); }
    void setRowsExporter(ReportPreview::RowsExporter exporter) { m_exportRows = std::move(exporter); }

    // How long after the last change the preview is laid out again.
    static constexpr int kRelayoutDelayMs = 400;
    // Pages laid out for the live preview.
    static constexpr int kPreviewPages = 3;

    const QString &path() const { return m_path; }
    QString text() const;
    // Replaces the whole text as an edit would.
    void setText(const QString &text);
    bool isModified() const;

    // The live preview: its pages, whether a re-layout waits for the timer, and the
    // layout done now.
    const PreparedReport &previewReport() const { return m_preview; }
    bool isRelayoutPending() const;
    void relayOut();

    // The status line; the place of the last template error (0, 0: none).
    const QString &statusText() const { return m_statusText; }
    int errorLine() const { return m_errorLine; }
    int errorColumn() const { return m_errorColumn; }
    int cursorLine() const;
    int cursorColumn() const;

public slots:
    // Moves the cursor to the template error.
    void goToError();
    // Writes the text to the template file; a failure is shown. True when written.
    bool save();
    // Shows the full preview of the current text.
    void showPreview();

    // Closing (the button, Escape, the title bar) asks to save unsaved changes first.
    void done(int result) override;

private:
    void buildView();
    void textEdited();
    void showStatus(const QString &text, int line, int column);
    // The current text parsed; shows a template error and returns null.
    std::shared_ptr<const Template> parseText();

    QString m_path;
    RowSample m_rows;
    ReportVariables m_variables;
    LogFile m_log;
    RowsOpener m_openRows;
    ReportPreview::RowsExporter m_exportRows;
    PreparedReport m_preview;
    QString m_statusText;
    int m_errorLine = 0;
    int m_errorColumn = 0;

    TemplateEditor *m_editor = nullptr;
    PageView *m_view = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_toError = nullptr;
    QTimer *m_relayout = nullptr;
};

} // namespace reports
