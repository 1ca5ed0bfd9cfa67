#pragma once

#include "macros/macro_player.h"
#include "macros/virtual_input_client.h"
#include "macros/virtual_map.h"

#include <QObject>

#include <atomic>
#include <memory>

class MacroClock;
class DEVICE_FILTER;
class InputFilter;
class ProcessLauncher;
class QThread;
class VirtualInput;

// Game mode as a whole: the virtual input client, the map, the macro player and the filter
// loop on its own thread. The filter runs only when the virtual device connected. Whatever
// ends it (destruction, stop()), every key and button is released and every device let go;
// so it is when the virtual device fails, the filter stalls or the panic chord is pressed.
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

    // Connects the virtual device and, when it connected, starts the filter loop.
    void start();
    // Ends the filter loop and the executor, releasing everything; safe to repeat.
    void stop();

    // Connected at start and no report has failed since.
    bool GetVirtualDeviceStatus() const { return m_connected && !m_deviceFailed; }
    bool isFilterDriverAvailable() const;
    // The filter exists (the virtual device connected at start).
    bool hasFilter() const { return m_filter != nullptr; }
    bool loadVirtualMap(const QString& text);
    // The filter loop has ended (or never ran) and no macro plays.
    bool isSettled() const;
    MacroPlayer& player() { return m_player; }

signals:
    // F1..F4: -1 for the default mode, 0..2 for the game modes.
    void modeSwitched(int mode);
    void logLine(const QString& text);

private:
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
};
