#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace browsing {

// Where an exception that escaped an event handler or a slot goes: the exception and
// the object the event was for.
using EscapedErrorHandler = std::function<void(std::exception_ptr error, QObject *receiver)>;

// Runs deliver. An exception it lets out goes to handler (a SilentAbort ends quietly)
// and false is returned, so the event loop goes on instead of the program ending.
bool DeliverGuarded(QObject *receiver, const std::function<bool()> &deliver, const EscapedErrorHandler &handler);

// The handler used before the main window takes over: logs the line of the error's
// kind to the program's error.log and shows its box.
void ReportEscapedError(std::exception_ptr error, QObject *receiver);

// The widgets application of Talvora: every event goes through DeliverGuarded, so
// an error no window handled reaches the program's handler (the main window's
// MyExcept once it exists) and the program continues.
class TalvoraApplication : public QApplication {
    Q_OBJECT
public:
    TalvoraApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Unset: ReportEscapedError.
    EscapedErrorHandler errorHandler;
};

} // namespace browsing
