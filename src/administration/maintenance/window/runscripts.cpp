#include "administration/maintenance/window/runscripts.h"

#include "administration/admin/window/loginwindow.h"
#include "administration/maintenance/core/sqlscript.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/window/timedmessage.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextCursor>
#include <QToolBar>
#include <QVBoxLayout>

namespace maintenance {

TfrmRunScripts::TfrmRunScripts(Database &db, QWidget *parent) : TfrmDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmRunScripts"));
    setWindowTitle(QStringLiteral("Запуск скриптов"));
    setSizeGripEnabled(true);
    setKeyFilterEnabled(false);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(body());
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_exit = bar->addAction(QStringLiteral("Выход"));
    m_exit->setObjectName(QStringLiteral("btnExit"));
    m_run = bar->addAction(QStringLiteral("Выполнить"));
    m_run->setObjectName(QStringLiteral("btnRun"));
    layout->addWidget(bar);
    m_splitter = new QSplitter(Qt::Vertical, body());
    memScript = new QPlainTextEdit(m_splitter);
    memScript->setObjectName(QStringLiteral("memScript"));
    memOut = new QPlainTextEdit(m_splitter);
    memOut->setObjectName(QStringLiteral("memOut"));
    memOut->setReadOnly(true);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);
    layout->addWidget(m_splitter, 1);
    setButtonsVisible(false);
    connect(m_exit, &QAction::triggered, this, &QDialog::reject);
    connect(m_run, &QAction::triggered, this, &TfrmRunScripts::runScript);
    resize(640, 480);
    if (parent)
        move(parent->window()->geometry().center() - rect().center());
}

void TfrmRunScripts::runScript()
{
    if (!admin::AdminAllowed())
        return;
    const QString caption = QStringLiteral("Выполнение скрипта");
    if (TimedMessageDlg(caption, QStringLiteral("Выполнить скрипт"), mtConfirmation, mbYes | mbNo, false, 0) != mrYes)
        return;
    const QString script = memScript->toPlainText();
    if (script.trimmed().isEmpty())
        return;
    memOut->clear();
    QStringList statements;
    try {
        statements = SplitScriptStatements(script);
    } catch (const std::exception &e) {
        TimedMessageDlg(caption, ErrorText(e), mtError, mbOK, false, 0); // nothing of the script is sent
        return;
    }
    if (statements.isEmpty()) {
        TimedMessageDlg(caption, QStringLiteral("Не найдено"), mtError, mbOK, false, 0);
        return;
    }
    if (TimedMessageDlg(caption, ScriptConfirmationText(statements), mtConfirmation, mbYes | mbNo, false, 0) != mrYes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ScriptRun run =
        RunScriptStatements(m_db, admin::CurrentRight(), statements, m_db.log(), [this](const QString &line) {
            memOut->moveCursor(QTextCursor::End);
            memOut->insertPlainText(line);
        });
    QApplication::restoreOverrideCursor();
    if (run.failed) {
        ShowPlainMessage(this, QStringLiteral("Ошибка выполнения скрипта: ") + run.error);
        return;
    }
    memOut->moveCursor(QTextCursor::End);
    memOut->insertPlainText(ScriptDoneLine(run.executed));
}

} // namespace maintenance
