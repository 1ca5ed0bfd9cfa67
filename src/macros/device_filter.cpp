#include "macros/device_filter.h"

#include "macros/filter_watchdog.h"
#include "macros/virtual_map.h"
#include "platform/input_filter.h"

DEVICE_FILTER::DEVICE_FILTER(InputFilter* filter, VirtualMap* map, GameModeTarget* target, QObject* parent)
    : QObject(parent)
    , m_filter(filter)
    , m_target(target)
    , m_map(map)
    , m_logic(filter, target)
{
}

bool DEVICE_FILTER::isFilterDriverAvailable()
{
    return m_filter->available();
}

void DEVICE_FILTER::start()
{
    m_running = true;
    // A stop() that came before the devices were taken must not be undone by taking them now: looked at again
    // once open() returned, since its close() may have come first.
    bool opened = !m_stopped && m_filter->open();
    if (opened && m_stopped) {
        m_filter->close();
        opened = false;
    }
    if (opened) {
        FilterWatchdog watchdog([this] {
            emergency(QStringLiteral("game mode: a stroke stalled the filter for more than a second; every key and "
                                     "device was let go"));
        });
        InputStroke stroke;
        KeyAssignmentsPtr assignments;
        quint64 generation = 0;
        while (m_filter->receive(&stroke)) {
            if (m_panic.isPanic(stroke) && !isVirtualDeviceId(stroke.hardwareId)) {
                m_target->stopMacroOutput();
                emergency(QStringLiteral("game mode: panic chord (both Ctrl keys and Escape); every key and device "
                                         "was let go"));
                break;
            }
            watchdog.begin();
            // The map as it is at this stroke: taken again only when it was replaced.
            if (!assignments || m_map->generation() != generation) {
                generation = m_map->generation();
                assignments = m_map->snapshot();
            }
            m_logic.handleStroke(stroke, *assignments);
            watchdog.end();
        }
    } else if (!m_stopped) {
        emit logLine(QStringLiteral("game mode: no keyboard or mouse could be taken (another program may hold "
                                    "them); keys and buttons pass unchanged"));
    }
    m_filter->close();
    m_running = false;
    emit finished();
}

void DEVICE_FILTER::emergency(const QString& reason)
{
    if (m_emergency)
        m_emergency(reason);
    m_filter->close();
}

void DEVICE_FILTER::stop()
{
    m_stopped = true;
    m_filter->close();
}
