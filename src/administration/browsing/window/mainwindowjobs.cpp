// The main window's long jobs: the import of new calls ("Новые", F2, the timer) and the
// rating run ("Тарификация", F7), each on the job thread.
#include "administration/admin/core/login.h"
#include "administration/admin/window/loginwindow.h"
#include "administration/browsing/core/periods.h"
#include "administration/browsing/window/calendar.h"
#include "administration/browsing/window/mainwindow.h"
#include "administration/rating/core/callimport.h"
#include "administration/rating/core/jobthread.h"
#include "administration/rating/core/ratingrun.h"
#include "administration/rating/core/timedimport.h"
#include "shared/core/database.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>

#include <memory>

namespace browsing {

rating::JobHooks TfrmMain::jobHooks(int noticeSeconds)
{
    auto *stack = qobject_cast<QStackedWidget *>(gauge->parentWidget());
    rating::JobHooks hooks;
    hooks.status = [this](const QString &t) { setStatus(2, t); };
    hooks.elapsed = [this](const QString &t) { setStatus(3, t); };
    hooks.progress = [this, stack](qint64 done, qint64 total) {
        if (stack)
            stack->setCurrentWidget(gauge);
        gauge->setMaximum(int(qMax<qint64>(total, 1)));
        gauge->setValue(int(qMin(done, total)));
    };
    hooks.notice = [noticeSeconds](const QString &caption, const QString &text, rating::NoticeKind kind) {
        TimedMessageDlg(caption, text,
                        kind == rating::NoticeKind::Error     ? mtError
                        : kind == rating::NoticeKind::Warning ? mtWarning
                                                              : mtInformation,
                        mbOK, false, noticeSeconds);
    };
    return hooks;
}

bool TfrmMain::jobRunning() const
{
    return m_job && m_job->isRunning();
}

void TfrmMain::finishJob()
{
    if (m_job)
        m_job->finish();
}

bool TfrmMain::startJob(const std::function<void(Database &, const rating::JobHooks &)> &job,
                        const std::function<void()> &ended)
{
    if (!m_job || m_job->isRunning() || m_closing)
        return false;
    // The job's own connection reaches the server this one reached.
    ConnectionSettings connection = m_db.connectedSettings();
    connection.database = m_db.databaseName();
    const auto before = beforeJob;
    return m_job->start(
        connection, m_db.log(), jobHooks(10),
        [before, job](Database &db, const rating::JobHooks &hooks) {
            if (before)
                before(db, hooks);
            job(db, hooks);
        },
        [this, ended](std::exception_ptr error) {
            if (auto *stack = qobject_cast<QStackedWidget *>(gauge->parentWidget()))
                stack->setCurrentWidget(clock);
            if (error)
                handleEscaped(error, nullptr);
            else if (!m_closing && ended)
                guarded(ended);
        });
}

bool TfrmMain::importNewCalls(bool rate, const std::function<void(const CallTotals &totals)> &ended)
{
    const UserRight right = admin::CurrentRight();
    const rating::ImportOptions options = rating::ImportOptions::fromSettings(settings);
    const auto done = std::make_shared<rating::TimedImportResult>();
    return startJob(
        [right, options, rate, done](Database &db, const rating::JobHooks &hooks) {
            // The rating after a timed import asks for the rights "Тарификация" asks for, and
            // tells its result in the status bar only: nobody waits at the screen for a timer.
            rating::JobHooks ratingHooks = hooks;
            ratingHooks.notice = {};
            *done = rating::RunTimedImport(db, right, options, rate, hooks, ratingHooks);
        },
        [this, done, ended] {
            if (done->rated && done->rating.outcome == rating::RatingResult::Outcome::NotAdmin)
                setStatus(2, QStringLiteral("Звонки не тарифицированы: нужны права администратора"));
            const CallTotals totals = m_totals.read(m_db);
            setWindowTitle(TotalsCaption(totals));
            countUnboundCalls();
            if (qrMain->isOpen())
                ReopenKeepingRow(*qrMain, grMain, QStringLiteral("id_phone"), m_db.log());
            if (ended)
                ended(totals);
        });
}

void TfrmMain::importTick()
{
    importNewCalls(settings.rateAfterImport);
}

void TfrmMain::newCallsCheck(bool fromButton)
{
    if (jobRunning())
        return;
    const qint64 before = m_totals.read(m_db).count;
    importNewCalls(false, [this, fromButton, before](const CallTotals &totals) {
        const qint64 after = totals.count;
        QApplication::beep();
        if (fromButton) {
            if (after > before)
                TimedMessageDlg(QStringLiteral("Новые звонки..."),
                                QStringLiteral("Новых звонков: ") + QString::number(after - before), mtInformation,
                                mbOK, false, 30);
            else
                TimedMessageDlg(QStringLiteral("Новые звонки..."),
                                QStringLiteral("Новых звонков (0). всего звонков в базе данных: ") +
                                    QString::number(after),
                                mtInformation, mbOK, false, 30);
        }
        TrimWorkingSet();
    });
}

void TfrmMain::btnObrabotClick()
{
    admin::RequireAdmin();
    if (jobRunning())
        return;
    rating::RatingOptions options;
    QString key = orgKey().isEmpty() ? QString::fromLatin1(AllOrgKey) : orgKey();
    QString text = QString::fromUtf8(AllOrgName);
    QDate from = FirstOfMonth(QDate::currentDate());
    QDate to = QDate::currentDate();
    const bool chosen = askRatingPeriod ? askRatingPeriod(from, to, key, text)
                                        : AskRatingPeriod(this, cbbOrg, orgKeys, from, to, key, text);
    if (!chosen)
        return;
    options.from = from;
    options.to = to;
    options.orgKey = key;
    options.orgText = text;
    const UserRight right = admin::CurrentRight();
    // "Поиск данных" and "Тарификация ... выполнена" close after 10 s; the list is reopened
    // here once the run ended.
    startJob(
        [right, options](Database &db, const rating::JobHooks &hooks) { rating::RunRating(db, right, options, hooks); },
        [this] {
            if (qrMain->isOpen())
                ReopenKeepingRow(*qrMain, grMain, QStringLiteral("id_phone"), m_db.log());
        });
}

} // namespace browsing
