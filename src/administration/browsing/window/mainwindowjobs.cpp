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
#include <QToolButton>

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

struct TfrmMain::JobRefresh {
    QString sql; // the list's query when the job began (empty: the list was closed)
    int maxKeyRows = 0;
    QDate from, to; // the period then
    SqlGridModel::Opening opening;
    qint64 unbound = -1;
};

std::shared_ptr<TfrmMain::JobRefresh> TfrmMain::refreshBeforeJob() const
{
    auto refresh = std::make_shared<JobRefresh>();
    if (qrMain->isOpen())
        refresh->sql = qrMain->sql();
    refresh->maxKeyRows = qrMain->maxKeyRows();
    refresh->from = periodStart.date();
    refresh->to = periodEnd.date();
    return refresh;
}

void TfrmMain::readRefresh(Database &db, JobRefresh &refresh)
{
    try {
        if (!refresh.sql.isEmpty())
            refresh.opening = SqlGridModel::readOpening(db, refresh.sql, QStringLiteral("id_phone"), refresh.maxKeyRows,
                                                        {QStringLiteral("SpeakTimeSec"), QStringLiteral("ring_money")});
        refresh.unbound = UnboundCallCount(db, refresh.from, refresh.to);
    } catch (const std::exception &) {
        // Read again by the window, which reports what fails.
        refresh.opening = {};
        refresh.unbound = -1;
    }
}

void TfrmMain::refreshAfterJob(const JobRefresh &refresh)
{
    if (refresh.unbound >= 0 && refresh.from == periodStart.date() && refresh.to == periodEnd.date()) {
        const QString text = UnboundCallsText(refresh.unbound);
        m_unbound->setText(text);
        m_unbound->setVisible(!text.isEmpty());
    } else {
        countUnboundCalls();
    }
    // An opening of another query than the list's now is not taken: the list is read here.
    if (qrMain->isOpen())
        ReopenKeepingRow(*qrMain, grMain, QStringLiteral("id_phone"), m_db.log(), &refresh.opening);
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
    const std::shared_ptr<JobRefresh> refresh = refreshBeforeJob();
    return startJob(
        [right, options, rate, done, refresh](Database &db, const rating::JobHooks &hooks) {
            // The rating after a timed import asks for the rights "Тарификация" asks for, and
            // tells its result in the status bar only: nobody waits at the screen for a timer.
            rating::JobHooks ratingHooks = hooks;
            ratingHooks.notice = {};
            *done = rating::RunTimedImport(db, right, options, rate, hooks, ratingHooks);
            readRefresh(db, *refresh);
        },
        [this, done, refresh, ended] {
            if (done->rated && done->rating.outcome == rating::RatingResult::Outcome::NotAdmin)
                setStatus(2, QStringLiteral("Звонки не тарифицированы: нужны права администратора"));
            const CallTotals totals = m_totals.read(m_db);
            setWindowTitle(TotalsCaption(totals));
            refreshAfterJob(*refresh);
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
    const std::shared_ptr<JobRefresh> refresh = refreshBeforeJob();
    startJob(
        [right, options, refresh](Database &db, const rating::JobHooks &hooks) {
            rating::RunRating(db, right, options, hooks);
            readRefresh(db, *refresh);
        },
        [this, refresh] { refreshAfterJob(*refresh); });
}

} // namespace browsing
