/*
 * Blocks the calling thread for ms milliseconds via QThread::msleep.
 */
#include "platform/linux/thread_sleeper.h"

#include <QThread>

void ThreadSleeper::sleep(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}
