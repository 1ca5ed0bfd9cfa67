#pragma once

#include "macros/game_mode_filter.h"

#include <QObject>

#include <atomic>

class InputFilter;
class VirtualMap;

// The game-mode filter loop: reads every stroke of the physical keyboards and mice, and
// decides each against the map as it is at that stroke. Runs on its own thread until the
// input ends or stop() is called.
class DEVICE_FILTER : public QObject {
    Q_OBJECT
public:
    DEVICE_FILTER(InputFilter* filter, VirtualMap* map, GameModeTarget* target, QObject* parent = nullptr);

    bool isFilterDriverAvailable();
    bool isRunning() const { return m_running; }
    // Strokes handled since the loop started.
    quint64 strokeCount() const { return m_strokes; }

public slots:
    // The loop; returns when input ends or after stop().
    void start();
    // Any thread: ends the loop and lets every device go.
    void stop();

signals:
    void finished();

private:
    InputFilter* m_filter;
    VirtualMap* m_map;
    GameModeFilter m_logic;
    std::atomic<bool> m_running { false };
    std::atomic<quint64> m_strokes { 0 };
};
