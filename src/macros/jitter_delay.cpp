/*
 * Seeds a fresh generator with the whole second of the day, so every call within one second draws
 * the same offset; the sum is then clamped into int range.
 */
#include "macros/jitter_delay.h"

#include <QRandomGenerator>

#include <climits>

int jitterDelay(int ms, int timeOfDayMs)
{
    QRandomGenerator random(quint32(timeOfDayMs / 1000));
    const int r = int(random.generate() % 4);
    const qint64 result = (timeOfDayMs % 2 == 0) ? qint64(ms) + r : qint64(ms) - r;
    if (result < 0)
        return 1;
    return int(qMin<qint64>(result, INT_MAX));
}
