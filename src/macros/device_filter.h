#pragma once

#include "macros/game_mode_filter.h"
#include "macros/panic_chord.h"

#include <QObject>

#include <atomic>
#include <functional>

class InputFilter;
class VirtualMap;

// The game-mode filter loop: reads every stroke of the physical keyboards and mice, and
// decides each against the map as it is at that stroke. Runs on its own thread until the
// input ends or stop() is called. Two ways out that do not depend on the loop: the panic
// chord (both Ctrl keys held, Escape pressed) and a watchdog that trips when one stroke
// stalls the loop for more than a second; both call the emergency action, then close the filter.
class DEVICE_FILTER : public QObject {
    Q_OBJECT
public:
    DEVICE_FILTER(InputFilter* filter, VirtualMap* map, GameModeTarget* target, QObject* parent = nullptr);

    // Runs on the filter or the watchdog thread; must let every key go at once, without
    // waiting for anything the stuck loop may hold.
    void setEmergencyAction(std::function<void(const QString& reason)> action) { m_emergency = std::move(action); }

    bool isFilterDriverAvailable();
    bool isRunning() const { return m_running; }

public slots:
    // The loop; returns when input ends or after stop().
    void start();
    // Any thread: ends the loop and lets every device go.
    void stop();

signals:
    void finished();
    // From the filter thread.
    void logLine(const QString& line);

private:
    void emergency(const QString& reason);

    InputFilter* m_filter;
    GameModeTarget* m_target;
    std::function<void(const QString&)> m_emergency;
    PanicChord m_panic;
    VirtualMap* m_map;
    GameModeFilter m_logic;
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_stopped { false };
};
