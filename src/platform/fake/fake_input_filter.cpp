/*
 * A scripted input filter in which the test thread and the reader share one mutex and wait
 * condition. Pushed strokes queue up, and receive blocks until a stroke arrives, the filter closes
 * or endInput is called. send records strokes only while the filter is open. open and close also
 * publish the list of taken devices, which loseDevice trims one name at a time.
 */
#include "platform/fake/fake_input_filter.h"

bool FakeInputFilter::available()
{
    QMutexLocker lock(&m_mutex);
    return m_available;
}

bool FakeInputFilter::open()
{
    QStringList taken;
    bool opened = false;
    {
        QMutexLocker lock(&m_mutex);
        m_open = m_available;
        opened = m_open;
        if (opened)
            taken = m_deviceNames;
    }
    // The device list is copied under the lock and published only after the lock is released.
    setTakenDevices(taken);
    return opened;
}

bool FakeInputFilter::receive(InputStroke* stroke)
{
    QMutexLocker lock(&m_mutex);
    // The loop also absorbs spurious wake-ups; it ends when a stroke is queued, the filter closes
    // or input has ended.
    while (m_open && m_pending.isEmpty() && !m_ended)
        m_changed.wait(&m_mutex);
    // After endInput, strokes still queued are delivered first; receive returns false only once
    // the queue is empty.
    if (!m_open || m_pending.isEmpty())
        return false;
    *stroke = m_pending.dequeue();
    return true;
}

bool FakeInputFilter::send(const InputStroke& stroke)
{
    QMutexLocker lock(&m_mutex);
    if (!m_open)
        return false;
    m_written.append(stroke);
    return true;
}

void FakeInputFilter::close()
{
    {
        QMutexLocker lock(&m_mutex);
        m_open = false;
        ++m_closes;
        // Waking every waiter lets a blocked receive return false as soon as the filter closes.
        m_changed.wakeAll();
    }
    setTakenDevices({});
}

void FakeInputFilter::setDeviceNames(const QStringList& names)
{
    QMutexLocker lock(&m_mutex);
    m_deviceNames = names;
}

void FakeInputFilter::loseDevice(const QString& name)
{
    // The filter works on the currently taken list, so removing a name that was never taken
    // changes nothing.
    QStringList taken = takenDevices();
    taken.removeAll(name);
    setTakenDevices(taken);
}

void FakeInputFilter::setAvailable(bool available)
{
    QMutexLocker lock(&m_mutex);
    m_available = available;
}

void FakeInputFilter::pushStroke(const InputStroke& stroke)
{
    QMutexLocker lock(&m_mutex);
    m_pending.enqueue(stroke);
    m_changed.wakeAll();
}

void FakeInputFilter::endInput()
{
    QMutexLocker lock(&m_mutex);
    m_ended = true;
    m_changed.wakeAll();
}

bool FakeInputFilter::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_open;
}

int FakeInputFilter::closeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_closes;
}

QVector<InputStroke> FakeInputFilter::writtenStrokes() const
{
    QMutexLocker lock(&m_mutex);
    return m_written;
}
