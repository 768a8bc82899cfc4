#include "administration/browsing/window/talvoraapplication.h"

#include "administration/admin/core/login.h"
#include "administration/browsing/core/mainexcept.h"
#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/textutils.h"
#include "shared/window/timedmessage.h"

namespace browsing {

bool DeliverGuarded(QObject *receiver, const std::function<bool()> &deliver, const EscapedErrorHandler &handler)
{
    try {
        return deliver();
    } catch (const admin::SilentAbort &) {
        return false;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            if (handler)
                handler(error, receiver);
            else
                ReportEscapedError(error, receiver);
        } catch (...) {
            // The handler itself failed: nothing more can be told.
        }
        return false;
    }
}

void ReportEscapedError(std::exception_ptr error, QObject *receiver)
{
    ExceptSender sender;
    if (receiver) {
        sender.name = receiver->objectName();
        sender.className = BareClassName(receiver->metaObject()->className());
    }
    ExceptReport report;
    try {
        std::rethrow_exception(error);
    } catch (const admin::SilentAbort &) {
        return;
    } catch (const std::exception &e) {
        report = MakeExceptReport(e, sender);
    } catch (...) {
        report = MakeExceptReport(ExceptKind::Other, QStringLiteral("Неизвестная ошибка"));
    }
    // A log that cannot be written is passed over: the box still tells the user.
    if (report.dated)
        WidgetsLog().tryDated(report.logText);
    else
        WidgetsLog().tryLine(report.logText);
    if (report.show)
        TimedMessageDlg(report.caption, report.text, mtError, mbOK, true, report.seconds);
}

TalvoraApplication::TalvoraApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TalvoraApplication::notify(QObject *receiver, QEvent *event)
{
    return DeliverGuarded(
        receiver, [&] { return QApplication::notify(receiver, event); }, errorHandler);
}

} // namespace browsing
