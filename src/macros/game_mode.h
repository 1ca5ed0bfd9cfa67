#pragma once

#include "macros/macro_player.h"
#include "macros/virtual_input_client.h"
#include "macros/virtual_map.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>

class MacroClock;
class DEVICE_FILTER;
class InputFilter;
class ProcessLauncher;
class QThread;
class VirtualInput;

// Game mode as a whole: the virtual input client, the map, the macro player and the filter
// loop on its own thread. The filter runs only when the virtual device connected, and only
// while game mode is on: off, no device is taken. Whatever ends it (turning it off,
// destruction, stop()), every key and button is released and every device let go; so it is
// when the virtual device fails, the filter stalls or the panic chord is pressed, and game
// mode is then off. Its state (on, mode, devices taken) is announced by changed().
class GameMode : public QObject {
    Q_OBJECT
public:
    struct Pieces {
        VirtualInput* virtualInput = nullptr; // none: never connected
        InputFilter* filter = nullptr; // none: no filter runs
        MacroClock* clock = nullptr;
        ProcessLauncher* launcher = nullptr;
        HidCodeLookup lookup;
    };

    explicit GameMode(const Pieces& pieces, QObject* parent = nullptr);
    ~GameMode() override;

    // Connects the virtual device and, when it connected and on is true, turns game mode on.
    void start(bool on = true);
    // Ends the filter loop and the executor, releasing everything; safe to repeat.
    void stop();

    // Turns game mode on (the filter takes the devices on its thread; changed() tells which)
    // or off (every device let go, every key released before it returns). False when it
    // cannot be on: no virtual device or no filter.
    bool setOn(bool on);
    // What releasing F1..F4 does: the macro output stops and the mode becomes mode
    // (-1 default, 0..2 the game modes), with modeSwitched(). False for another number.
    bool setMode(int mode);
    // Game mode can be turned on: the virtual device is connected and a filter exists.
    bool canBeOn() const { return m_connected && !m_deviceFailed && m_pieces.filter; }
    // The filter loop runs (the devices may still be being taken).
    bool isOn() const { return m_on; }
    // -1 (default) until F1..F4 or setMode() chose another.
    int mode() const { return m_mode; }
    // The devices the filter holds now; none while off.
    QStringList devices() const;

    // Connected at start and no report has failed since.
    bool GetVirtualDeviceStatus() const { return m_connected && !m_deviceFailed; }
    bool isFilterDriverAvailable() const;
    // The map stays while game mode is off; false when game mode can never run.
    bool loadVirtualMap(const QString& text);
    // The filter loop has ended (or never ran) and no macro plays.
    bool isSettled() const;
    MacroPlayer& player() { return m_player; }

signals:
    // F1..F4 or setMode(): -1 for the default mode, 0..2 for the game modes.
    void modeSwitched(int mode);
    // On, mode or the devices taken changed (on the GUI thread).
    void changed();
    void logLine(const QString& text);

private:
    void startFilter();
    void stopFilter();
    void onModeSwitched(int mode);
    // The loop of generation ended by itself (input ended, panic chord, stall, device failure).
    void onFilterEnded(quint64 generation);
    // Any thread, lock-free: every key and button of the virtual device and of the strokes
    // written back is released now.
    void releaseNow();
    void onDeviceFailed();

    Pieces m_pieces;
    VirtualInputClient m_client;
    VirtualMap m_map;
    MacroPlayer m_player;
    std::atomic<bool> m_connected { false };
    std::atomic<bool> m_deviceFailed { false };
    std::unique_ptr<DEVICE_FILTER> m_filter;
    std::unique_ptr<QThread> m_filterThread;
    // GUI thread only.
    bool m_on = false;
    int m_mode = -1;
    quint64 m_generation = 0; // of the filter loop that runs or ran last
    bool m_endNoted = true; // the last loop's end was taken in (or it was stopped from here)
};
