/*
 * Every call except releaseNow takes the mutex, so a test may read the recordings from another
 * thread while the code under test writes them.
 */
#include "platform/fake/fake_virtual_input.h"

bool FakeVirtualInput::open()
{
    QMutexLocker lock(&m_mutex);
    m_open = m_openable;
    return m_open;
}

bool FakeVirtualInput::sendReport(const QByteArray& report)
{
    QMutexLocker lock(&m_mutex);
    // A report is dropped unless the device is open, not failing and exactly 65 bytes long;
    // dropped reports are not recorded.
    if (!m_open || m_failing || report.size() != 65)
        return false;
    m_reports.append(report);
    return true;
}

bool FakeVirtualInput::moveCursor(int x, int y)
{
    QMutexLocker lock(&m_mutex);
    // Moves and typed text are recorded even while the device is closed or failing.
    m_moves.append(QPoint(x, y));
    return true;
}

bool FakeVirtualInput::typeText(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_texts.append(text);
    return true;
}

void FakeVirtualInput::close()
{
    QMutexLocker lock(&m_mutex);
    m_open = false;
    ++m_closes;
}

void FakeVirtualInput::releaseNow()
{
    // Counted without the mutex; the counter is atomic.
    ++m_emergencyReleases;
}

void FakeVirtualInput::setOpenable(bool openable)
{
    QMutexLocker lock(&m_mutex);
    m_openable = openable;
}

void FakeVirtualInput::setFailing(bool failing)
{
    QMutexLocker lock(&m_mutex);
    m_failing = failing;
}

bool FakeVirtualInput::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_open;
}

int FakeVirtualInput::closeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_closes;
}

QVector<QByteArray> FakeVirtualInput::writtenReports() const
{
    QMutexLocker lock(&m_mutex);
    return m_reports;
}

QVector<QPoint> FakeVirtualInput::cursorMoves() const
{
    QMutexLocker lock(&m_mutex);
    return m_moves;
}

QStringList FakeVirtualInput::typedTexts() const
{
    QMutexLocker lock(&m_mutex);
    return m_texts;
}

// The open state, the close count and the release count are left as they are.
void FakeVirtualInput::clear()
{
    QMutexLocker lock(&m_mutex);
    m_reports.clear();
    m_moves.clear();
    m_texts.clear();
}
