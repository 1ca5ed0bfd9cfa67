/*
 * Stands in for the device layer in tests. Each override packs its operation name, its text
 * arguments and any RGB frame into a Call and hands it to record, which logs it and chooses the
 * return value. The failAlways switch decides first, then the queue of scripted results, and
 * otherwise the call succeeds. One mutex guards the log, the queue and the switch, so device calls
 * from another thread can interleave with the test's reads through calls or callCount. calls
 * returns a copy of the log.
 */
#pragma once

#include "devices/device_operations.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QVector>

#include <deque>

// Device operations that record every call instead of reaching a device. Writes
// check the part count as the real operations do; further results can be scripted.
// Safe to call from the encoder thread while the test reads.
class RecordingDeviceOperations : public DeviceOperations {
public:
    struct Call {
        QString operation;
        QStringList arguments;
        QByteArray frame;
    };

    bool ResetDevice(const QString& key) override { return record({ QStringLiteral("ResetDevice"), { key }, {} }); }
    bool ResetButtonData(const QString& key) override
    {
        return record({ QStringLiteral("ResetButtonData"), { key }, {} });
    }
    bool IsRegionBlank(const QString& key, const QString& address, const QString& size) override
    {
        return record({ QStringLiteral("IsRegionBlank"), { key, address, size }, {} });
    }
    bool ClearRegion(const QString& key, const QString& address, const QString& size) override
    {
        return record({ QStringLiteral("ClearRegion"), { key, address, size }, {} });
    }
    bool WriteRegion(const QString& key, const QString& address, const QString& size, const QString& bytes) override
    {
        // This check runs before anything is recorded, so a mismatched write returns false and
        // leaves no Call: bytes "1,2,3" with size "3" pass, and "1,2" with size "3" fail.
        // Splitting never gives fewer than one part, so a size of zero, or one that is not a
        // number, always fails.
        if (bytes.split(QLatin1Char(',')).size() != size.toInt())
            return false;
        return record({ QStringLiteral("WriteRegion"), { key, address, size, bytes }, {} });
    }
    bool WriteProperty(const QString& key, const QString& property, const QString& bytes, const QString& count) override
    {
        if (bytes.split(QLatin1Char(',')).size() != count.toInt())
            return false;
        return record({ QStringLiteral("WriteProperty"), { key, property, bytes, count }, {} });
    }
    bool WriteDeviceProperty(
        const QString& key, const QString& property, const QString& text, const QString& unused) override
    {
        return record({ QStringLiteral("WriteDeviceProperty"), { key, property, text, unused }, {} });
    }
    bool NotifyRgb(const QString& key, const QByteArray& frame) override
    {
        return record({ QStringLiteral("NotifyRgb"), { key }, frame });
    }

    // Results of the next calls, in order; once used up every call succeeds.
    void scriptResults(std::initializer_list<bool> results)
    {
        QMutexLocker lock(&m_mutex);
        m_results.insert(m_results.end(), results);
    }
    void failAlways(bool fail)
    {
        QMutexLocker lock(&m_mutex);
        m_failAlways = fail;
    }
    QVector<Call> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    int callCount() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls.size();
    }

private:
    // The call is appended before the result is chosen, so failed calls are logged too. While
    // failAlways is set, scripted results stay in the queue and are not consumed.
    bool record(Call call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append(std::move(call));
        if (m_failAlways)
            return false;
        if (m_results.empty())
            return true;
        const bool result = m_results.front();
        m_results.pop_front();
        return result;
    }

    mutable QMutex m_mutex;
    QVector<Call> m_calls;
    std::deque<bool> m_results;
    bool m_failAlways = false;
};
