#include "macros/device_filter.h"

#include "macros/virtual_map.h"
#include "platform/input_filter.h"

DEVICE_FILTER::DEVICE_FILTER(InputFilter* filter, VirtualMap* map, GameModeTarget* target, QObject* parent)
    : QObject(parent)
    , m_filter(filter)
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
    if (m_filter->open()) {
        InputStroke stroke;
        while (m_filter->receive(&stroke)) {
            const KeyAssignmentsPtr assignments = m_map->snapshot();
            m_logic.handleStroke(stroke, *assignments);
            ++m_strokes;
        }
    }
    m_filter->close();
    m_running = false;
    emit finished();
}

void DEVICE_FILTER::stop()
{
    m_filter->close();
}
