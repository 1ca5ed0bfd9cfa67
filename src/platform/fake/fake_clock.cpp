/*
 * Sleeping jumps time to the deadline and counts the jump; a past deadline changes nothing.
 */
#include "platform/fake/fake_clock.h"

void FakeClock::sleepUntilUs(qint64 us)
{
    const qint64 now = m_now;
    if (us > now) {
        m_slept += us - now;
        m_now = us;
    }
}
