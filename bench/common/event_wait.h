#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

// Waits in a real event loop (QTest's waits sleep between rounds, which would be timed along with what is measured),
// looking at condition every intervalMs; false when timeoutMs passed first.
inline bool waitFor(const std::function<bool()>& condition, int intervalMs = 20, int timeoutMs = 120000)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.exit(1); });
    poll.start(intervalMs);
    return loop.exec() == 0;
}
