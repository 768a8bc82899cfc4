#pragma once

// The command line's view of a long job: a progress bar and the status texts on
// standard error, and Ctrl+C as the cancel request.

#include "administration/rating/core/ratingjob.h"

#include <QElapsedTimer>
#include <QString>

namespace talvora {

class TerminalProgress {
public:
    TerminalProgress();
    ~TerminalProgress();

    // Hooks that draw into this object; cancelled() turns true after Ctrl+C.
    rating::JobHooks hooks();
    // Ends the bar's line.
    void finish();

private:
    void status(const QString &text);
    void progress(qint64 done, qint64 total);
    void notice(const QString &caption, const QString &text);
    void clearBar();

    bool m_tty = false;
    bool m_barShown = false;
    int m_lastPermille = -1;
    QElapsedTimer m_clock;
    qint64 m_lastDraw = -1000;
};

} // namespace talvora
