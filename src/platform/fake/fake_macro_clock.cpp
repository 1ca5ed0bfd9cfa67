/*
 * A macro clock behind a mutex whose time moves only through advance and sleepUntil. Each sleep
 * records its length, reports it to onSleep when that is set, and then advances the time by that
 * length unless cancel is set.
 */
#include "platform/fake/fake_macro_clock.h"

double FakeMacroClock::nowMs()
{
    QMutexLocker lock(&m_mutex);
    return m_now;
}

int FakeMacroClock::timeOfDayMs()
{
    QMutexLocker lock(&m_mutex);
    return m_timeOfDay;
}

bool FakeMacroClock::sleepUntil(double deadlineMs, const std::atomic<bool>& cancel)
{
    double length = 0;
    {
        QMutexLocker lock(&m_mutex);
        // A deadline already passed records a sleep of 0.
        length = deadlineMs > m_now ? deadlineMs - m_now : 0;
        m_sleeps.append(length);
    }
    if (onSleep)
        onSleep(length);
    // A cancelled sleep is still recorded and reported but does not move time.
    if (cancel)
        return false;
    advance(length);
    return true;
}

void FakeMacroClock::advance(double ms)
{
    QMutexLocker lock(&m_mutex);
    m_now += ms;
    // Time of day wraps at 24 hours, and fractions of a millisecond are dropped: 86,399,500 ms
    // plus 1,000 ms gives 500 ms.
    m_timeOfDay = int((m_timeOfDay + qint64(ms)) % (24 * 3600 * 1000));
}

void FakeMacroClock::setTimeOfDayMs(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_timeOfDay = ms;
}

QVector<double> FakeMacroClock::sleeps() const
{
    QMutexLocker lock(&m_mutex);
    return m_sleeps;
}
