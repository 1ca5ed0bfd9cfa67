#pragma once

#include "platform/macro_clock.h"

#include <QMutex>
#include <QVector>

#include <functional>

// Time that moves only when someone sleeps or advance() is called: a sleep returns at
// once with the clock moved to its deadline, and is recorded.
class FakeMacroClock : public MacroClock {
public:
    double nowMs() override;
    int timeOfDayMs() override;
    bool sleepUntil(double deadlineMs, const std::atomic<bool>& cancel) override;
    void wake() override { }

    void advance(double ms);
    void setTimeOfDayMs(int ms);
    // Each sleep's length in milliseconds, in order.
    QVector<double> sleeps() const;
    // Runs on the sleeping thread before the clock moves; a test can stop or change
    // things "during" the sleep. A cancel seen afterwards ends the sleep at its start.
    std::function<void(double ms)> onSleep;

private:
    mutable QMutex m_mutex;
    double m_now = 0;
    int m_timeOfDay = 12 * 3600 * 1000;
    QVector<double> m_sleeps;
};
