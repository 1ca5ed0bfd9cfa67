#pragma once

#include "platform/sleeper.h"

#include <QMutex>
#include <QVector>

#include <functional>

// Returns at once and records each wait; onWait runs on the sleeping thread,
// so a test can change the world while the update "waits".
class FakeSleeper : public Sleeper {
public:
    void sleep(int ms) override
    {
        std::function<void(int)> action;
        {
            QMutexLocker lock(&m_mutex);
            m_waits.append(ms);
            action = onWait;
        }
        if (action)
            action(ms);
    }
    QVector<int> waits() const
    {
        QMutexLocker lock(&m_mutex);
        return m_waits;
    }
    std::function<void(int)> onWait;

private:
    mutable QMutex m_mutex;
    QVector<int> m_waits;
};
