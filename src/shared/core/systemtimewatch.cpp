#include "shared/core/systemtimewatch.h"

SystemTimeWatch::SystemTimeWatch()
{
    m_clock.start();
    m_wall = QDateTime::currentDateTimeUtc();
}

bool SystemTimeWatch::changed(qint64 toleranceMs)
{
    return changed(QDateTime::currentDateTimeUtc(), m_clock.elapsed(), toleranceMs);
}

bool SystemTimeWatch::changed(const QDateTime &now, qint64 elapsedMs, qint64 toleranceMs)
{
    const qint64 wallPassed = m_wall.msecsTo(now);
    const qint64 passed = elapsedMs - m_elapsed;
    m_wall = now;
    m_elapsed = elapsedMs;
    return qAbs(wallPassed - passed) > toleranceMs;
}
