#include "administration/maintenance/window/repairwindow.h"

#include "administration/admin/window/loginwindow.h"
#include "administration/maintenance/core/dbcheck.h"
#include "administration/maintenance/window/runscripts.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/helptopics.h"
#include "shared/core/schema.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace maintenance {

namespace {

// The wait cursor until the end of the scope, whatever way it is left.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

QGroupBox *group(QWidget *parent, const QString &caption, const QString &hint)
{
    auto *box = new QGroupBox(caption, parent);
    if (!hint.isEmpty()) {
        box->setToolTip(hint);
        box->setStatusTip(hint);
    }
    return box;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, const QString &hint = QString())
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    if (!hint.isEmpty()) {
        b->setToolTip(hint);
        b->setStatusTip(hint);
    }
    return b;
}

} // namespace

TfrmRepair::TfrmRepair(Database &db, std::function<void()> refreshCallList, QWidget *parent)
    : TfrmDialog(parent), m_db(db), m_refresh(std::move(refreshCallList))
{
    setObjectName(QStringLiteral("frmRepair"));
    setWindowTitle(QStringLiteral("Системные"));
    setHelpTopic(helptopics::TopicMaintenance);
    auto *layout = new QVBoxLayout(body());

    auto *check = group(body(), QStringLiteral("Системная проверка базы данных :"),
                        QStringLiteral("Проверка и устранение неисправностей при сбоях в работе программы"));
    btnCheckBase = button(check, QStringLiteral("btnCheckBase"), QStringLiteral("Выполнить"));
    (new QHBoxLayout(check))->addWidget(btnCheckBase);
    layout->addWidget(check);

    auto *upgrade = group(body(), QStringLiteral("Обновление структуры базы данных: "),
                          QStringLiteral("Обновление структуры базы данных до новой версии"));
    btnUpdateBase = button(upgrade, QStringLiteral("btnUpdateBase"), QStringLiteral("Выполнить"));
    (new QHBoxLayout(upgrade))->addWidget(btnUpdateBase);
    layout->addWidget(upgrade);

    auto *clearing = group(body(), QStringLiteral("Очистка таблиц: ( Ctrl+Del )"), QString());
    btnDelAll = button(clearing, QStringLiteral("btnDelAll"), QStringLiteral("Очистка всех таблиц"),
                       QStringLiteral("Очиска всех таблиц (удаление всех звонков)"));
    btnDelWorkTable = button(clearing, QStringLiteral("btnDelWorkTable"), QStringLiteral("Очистка рабочей таблицы"),
                             QStringLiteral("Очиска рабочей таблицы"));
    btnDelAll->setEnabled(false);
    btnDelWorkTable->setEnabled(false);
    auto *clearingRow = new QVBoxLayout(clearing);
    clearingRow->addWidget(btnDelAll);
    clearingRow->addWidget(btnDelWorkTable);
    layout->addWidget(clearing);

    auto *script = group(body(), QStringLiteral("Выполнить SQL скрипт:"), QStringLiteral("Выполнить любой SQL запрос"));
    btnRunScript = button(script, QStringLiteral("btnRunScript"), QStringLiteral("Выполнить"));
    (new QHBoxLayout(script))->addWidget(btnRunScript);
    layout->addWidget(script);
    layout->addStretch(1);

    Gauge = new QProgressBar(this);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setTextVisible(false);
    Gauge->setMaximum(1);
    Gauge->setValue(0);
    Gauge->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: palette(window); }"
                                        "QProgressBar::chunk { background: green; }"));
    buttonBar()->insertWidget(0, Gauge, 1);
    btnCancel()->hide();

    connect(btnCheckBase, &QPushButton::clicked, this, &TfrmRepair::btnCheckBaseClick);
    connect(btnUpdateBase, &QPushButton::clicked, this, &TfrmRepair::btnUpdateBaseClick);
    connect(btnDelAll, &QPushButton::clicked, this, &TfrmRepair::btnDelAllClick);
    connect(btnDelWorkTable, &QPushButton::clicked, this, &TfrmRepair::btnDelWorkTableClick);
    connect(btnRunScript, &QPushButton::clicked, this, &TfrmRepair::btnRunScriptClick);
    resize(360, 360);
}

void TfrmRepair::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        enableClearing();
        return;
    }
    TfrmDialog::keyPressEvent(event);
}

void TfrmRepair::enableClearing()
{
    btnDelAll->setEnabled(true);
    btnDelWorkTable->setEnabled(true);
}

void TfrmRepair::reportError(const std::exception &e)
{
    if (errorHandler) {
        errorHandler(e);
        return;
    }
    m_db.log().tryDated(QStringLiteral(", ") + ErrorText(e));
    TimedMessageDlg(QStringLiteral("Ошибка"), ErrorText(e), mtError, mbOK, false, 0);
}

void TfrmRepair::btnCheckBaseClick()
{
    if (!admin::AdminAllowed())
        return;
    CheckReport report;
    try {
        WaitCursor wait;
        report = CheckDatabase(m_db, admin::CurrentRight(), [this](int done, int total) {
            Gauge->setMaximum(qMax(total, 1));
            Gauge->setValue(done);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const std::exception &e) {
        Gauge->setValue(0);
        const QString text = QStringLiteral("Ошибка № 321-a ") + ErrorText(e);
        m_db.log().tryLine(text);
        TimedMessageDlg(QStringLiteral("Ошибка"), text, mtError, mbOK, false, 0);
        return;
    }
    const QString text = report.text();
    if (!text.isEmpty())
        ShowPlainMessage(this, text);
    TimedMessageDlg(QStringLiteral("Проверка базы данных"), QStringLiteral("   Выполнено!   "), mtInformation, mbOK,
                    false, 0);
}

void TfrmRepair::btnUpdateBaseClick()
{
    if (!admin::AdminAllowed())
        return;
    try {
        WaitCursor wait;
        maintenance::UpgradeStructure(m_db, admin::CurrentRight());
    } catch (const std::exception &e) {
        reportError(e);
        return;
    }
    TimedMessageDlg(QStringLiteral("Обновление структуры базы данных"), QStringLiteral("   Выполнено!   "),
                    mtInformation, mbOK, false, 0);
}

void TfrmRepair::btnDelAllClick()
{
    if (!admin::AdminAllowed())
        return;
    if (!btnDelAll->isEnabled())
        return;
    if (TimedMessageDlg(QStringLiteral("Очистка всех таблиц звонков"),
                        QStringLiteral("В базе данных не останется ни одного звонка\r\nПродолжить?"), mtConfirmation,
                        mbYes | mbNo, false, 0) != mrYes)
        return;
    try {
        ClearAllCallTables(m_db, admin::CurrentRight());
        if (m_refresh)
            m_refresh();
    } catch (const std::exception &e) {
        reportError(e);
        return;
    }
    ShowPlainMessage(this, QStringLiteral("Очистка выполнена"));
}

void TfrmRepair::btnDelWorkTableClick()
{
    if (!admin::AdminAllowed())
        return;
    if (!btnDelWorkTable->isEnabled())
        return;
    if (TimedMessageDlg(QStringLiteral("Очистка рабочей таблицы звонков"),
                        QStringLiteral("Хотите очистить рабочую таблицу звонков\r\nПродолжить?"), mtConfirmation,
                        mbYes | mbNo, false, 0) != mrYes)
        return;
    try {
        ClearWorkTable(m_db, admin::CurrentRight());
        if (m_refresh)
            m_refresh();
    } catch (const std::exception &e) {
        reportError(e);
        return;
    }
    ShowPlainMessage(this, QStringLiteral("Очистка рабочей таблицы выполнена. Проведите обновление звонков из "
                                          "входящей таблицы"));
}

void TfrmRepair::btnRunScriptClick()
{
    TfrmRunScripts scripts(m_db, this);
    scripts.exec();
}

} // namespace maintenance
