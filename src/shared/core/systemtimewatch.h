#pragma once

#include <QDateTime>
#include <QElapsedTimer>

// Notices a jump of the wall clock against the monotonic clock (the system time was set).
class SystemTimeWatch {
public:
    SystemTimeWatch();
    // True when the wall clock moved more than toleranceMs away from the time that passed.
    bool changed(qint64 toleranceMs = 2000);
    // The same with the readings given (for checks).
    bool changed(const QDateTime &now, qint64 elapsedMs, qint64 toleranceMs);

private:
    QDateTime m_wall;
    qint64 m_elapsed = 0;
    QElapsedTimer m_clock;
};
