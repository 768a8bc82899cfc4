#include "administration/reports/window/reportdesigner.h"

#include "administration/reports/window/pageview.h"
#include "administration/reports/window/templateeditor.h"
#include "shared/core/apperror.h"
#include "shared/window/timedmessage.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace reports {

namespace {

const QString kCaption = QStringLiteral("Дизайнер отчета: ");
const QString kNoErrors = QStringLiteral("Шаблон без ошибок");

} // namespace

TfrmReportDesigner::TfrmReportDesigner(QString path, const QString &text, RowSample rows, ReportVariables variables,
                                       LogFile log, QWidget *parent)
    : QDialog(parent), m_path(std::move(path)), m_rows(std::move(rows)), m_variables(std::move(variables)),
      m_log(std::move(log))
{
    setWindowTitle(kCaption + QFileInfo(m_path).fileName());
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(1200, 800);
    buildView();

    m_relayout = new QTimer(this);
    m_relayout->setSingleShot(true);
    m_relayout->setInterval(kRelayoutDelayMs);
    connect(m_relayout, &QTimer::timeout, this, &TfrmReportDesigner::relayOut);

    m_editor->setPlainText(text);
    // The loaded text counts as saved, so closing without an edit asks nothing.
    m_editor->document()->setModified(false);
    // Connected after the editor is filled, so loading the text does not start the timer; the
    // first layout is made directly below.
    connect(m_editor, &QPlainTextEdit::textChanged, this, &TfrmReportDesigner::textEdited);
    relayOut();
    // Must follow relayOut(), which finds the error's place; without an error this does nothing.
    goToError();
}

TfrmReportDesigner::~TfrmReportDesigner() = default;

void TfrmReportDesigner::buildView()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    m_editor = new TemplateEditor(splitter);
    m_editor->setObjectName(QStringLiteral("templateText"));
    m_view = new PageView(splitter);
    m_view->setObjectName(QStringLiteral("livePreview"));
    // The report is still empty here; relayOut() hands it over again once it has pages.
    m_view->setReport(&m_preview);
    splitter->addWidget(m_editor);
    splitter->addWidget(m_view);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    auto *bar = new QHBoxLayout;
    layout->addLayout(bar);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("designerStatus"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    connect(m_status, &QLabel::linkActivated, this, [this] { goToError(); });
    bar->addWidget(m_status, 1);

    m_toError = new QPushButton(QStringLiteral("К ошибке"), this);
    m_toError->setEnabled(false);
    connect(m_toError, &QPushButton::clicked, this, &TfrmReportDesigner::goToError);
    bar->addWidget(m_toError);

    auto *saveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    connect(saveButton, &QPushButton::clicked, this, &TfrmReportDesigner::save);
    bar->addWidget(saveButton);
    auto *previewButton = new QPushButton(QStringLiteral("Просмотр"), this);
    connect(previewButton, &QPushButton::clicked, this, &TfrmReportDesigner::showPreview);
    bar->addWidget(previewButton);
    auto *closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(closeButton);
    for (QPushButton *b : {saveButton, previewButton, closeButton})
        b->setAutoDefault(false); // Enter belongs to the editor
}

QString TfrmReportDesigner::text() const
{
    return m_editor->toPlainText();
}

void TfrmReportDesigner::setText(const QString &text)
{
    // As an edit of the user's: undoable, and the text counts as changed.
    QTextCursor cursor(m_editor->document());
    // insertText() replaces the selection as one edit, whereas setPlainText() would drop the undo
    // history.
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
}

bool TfrmReportDesigner::isModified() const
{
    return m_editor->document()->isModified();
}

bool TfrmReportDesigner::isRelayoutPending() const
{
    return m_relayout->isActive();
}

int TfrmReportDesigner::cursorLine() const
{
    return m_editor->cursorLine();
}

int TfrmReportDesigner::cursorColumn() const
{
    return m_editor->cursorColumn();
}

void TfrmReportDesigner::textEdited()
{
    // Starting a running timer begins its wait again: edits at 0, 200 and 300 ms give a single
    // layout at 700 ms.
    m_relayout->start();
}

void TfrmReportDesigner::showStatus(const QString &text, int line, int column)
{
    m_statusText = text;
    m_errorLine = line;
    m_errorColumn = column;
    m_toError->setEnabled(line > 0);
    if (line > 0)
        m_status->setText(QStringLiteral("<a href=\"error\">%1</a>").arg(text.toHtmlEscaped()));
    else
        m_status->setText(text.toHtmlEscaped());
}

std::shared_ptr<const Template> TfrmReportDesigner::parseText()
{
    try {
        // Parsing without an exception also clears the place of an earlier error.
        auto report = std::make_shared<const Template>(ParseTemplate(text(), m_path));
        showStatus(kNoErrors, 0, 0);
        return report;
    } catch (const TemplateError &e) {
        QString where;
        if (e.line() > 0)
            where = e.column() > 0 ? QStringLiteral("Строка %1, столбец %2: ").arg(e.line()).arg(e.column())
                                   : QStringLiteral("Строка %1: ").arg(e.line());
        showStatus(where + e.message(), e.line(), e.column());
        return nullptr;
    }
}

void TfrmReportDesigner::relayOut()
{
    // This layout covers the edits made so far, so one still waiting would only repeat it.
    m_relayout->stop();
    const auto report = parseText();
    if (!report)
        return; // the last good pages stay in view
    try {
        // Expression faults of a template being typed are not the program's errors: the
        // live preview leaves them out of the log (the full preview writes them).
        ReportJob job = StartReport(report, m_rows.source(), m_variables, LogFile(), kPreviewPages);
        // Only the first pages are taken; the producer of the remaining ones goes away with the
        // job.
        m_preview = std::move(job.firstPages);
    } catch (const std::exception &e) {
        // A failure of the layout has no line to go to. Unlike a parse error it also empties the
        // preview, so pages of an earlier text do not stand beside its message.
        showStatus(ErrorText(e), 0, 0);
        m_preview = {};
    }
    // The view is told after each replacement of the pages, the emptied report included.
    m_view->setReport(&m_preview);
}

void TfrmReportDesigner::goToError()
{
    if (m_errorLine > 0)
        m_editor->moveCursorTo(m_errorLine, m_errorColumn);
}

bool TfrmReportDesigner::save()
{
    QSaveFile file(m_path);
    const QByteArray bytes = text().toUtf8();
    // QSaveFile writes to a temporary file and replaces the template only in commit(), so a
    // failure in any of the three steps leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString message =
            QStringLiteral("Не удалось сохранить шаблон \"%1\": %2").arg(m_path, file.errorString());
        m_log.tryDated(QStringLiteral(", ") + message);
        TimedMessageDlg(windowTitle(), message, mtError, mbOK, false, 0);
        return false;
    }
    // Cleared only after the commit, so that after a failed save closing still asks.
    m_editor->document()->setModified(false);
    return true;
}

void TfrmReportDesigner::showPreview()
{
    // Parsed afresh, since the text may have changed while a layout is still waiting for the
    // timer.
    const auto report = parseText();
    if (!report) {
        goToError();
        TimedMessageDlg(windowTitle(), statusText(), mtError, mbOK, false, 0);
        return;
    }
    try {
        // The opener is called for each full preview, giving it a row source of its own; the
        // report's own log is passed here, so this run can write to it.
        ReportJob job = StartReport(report, m_openRows ? m_openRows() : m_rows.source(), m_variables, m_log);
        // The preview takes over both the first pages and the producer, and lays out the rest
        // while exec() runs.
        ReportPreview preview(std::move(job.firstPages), std::move(job.producer), this);
        if (m_exportRows)
            preview.setRowsExporter(m_exportRows);
        preview.exec();
    } catch (const std::exception &e) {
        TimedMessageDlg(windowTitle(), ErrorText(e), mtError, mbOK, false, 0);
    }
}

void TfrmReportDesigner::done(int result)
{
    if (isModified()) {
        const int answer = TimedMessageDlg(
            windowTitle(), QStringLiteral("Сохранить изменения в шаблоне \"%1\"?").arg(QFileInfo(m_path).fileName()),
            mtConfirmation, mbYes | mbNo | mbCancel, false, 0);
        // Returning without QDialog::done() keeps the designer open: on cancel, on a message
        // closed without an answer, and when the save asked for has failed.
        if (answer == mrCancel || answer == mrNone || (answer == mrYes && !save()))
            return;
        // After "no" the changes are given up; clearing the flag keeps a further call from asking
        // again.
        m_editor->document()->setModified(false);
    }
    // A layout still waiting must not run once the dialog is closed.
    m_relayout->stop();
    QDialog::done(result);
}

} // namespace reports
