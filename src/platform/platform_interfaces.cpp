/*
 * Defines each platform interface's destructor out of line, and the shared parts of InputFilter:
 * the taken-device list and its change handler, both guarded by m_takenMutex, and stroke equality.
 */
#include "platform/macro_clock.h"
#include "platform/file_dialogs.h"
#include "platform/input_filter.h"
#include "platform/keyboard_layout.h"
#include "platform/mouse_hook.h"
#include "platform/pointer_settings.h"
#include "platform/process_launcher.h"
#include "platform/virtual_input.h"
#include "platform/window_finder.h"

// Out of line, so each interface's type information lives in one object file.
WindowFinder::~WindowFinder() = default;
KeyboardLayout::~KeyboardLayout() = default;
FileDialogs::~FileDialogs() = default;
ProcessLauncher::~ProcessLauncher() = default;
MouseHook::~MouseHook() = default;
VirtualInput::~VirtualInput() = default;
InputFilter::~InputFilter() = default;
MacroClock::~MacroClock() = default;
PointerSettings::~PointerSettings() = default;

QStringList InputFilter::takenDevices() const
{
    QMutexLocker lock(&m_takenMutex);
    return m_taken;
}

void InputFilter::setTakenDevicesHandler(std::function<void()> handler)
{
    QMutexLocker lock(&m_takenMutex);
    m_takenHandler = std::move(handler);
}

void InputFilter::setTakenDevices(const QStringList& names)
{
    std::function<void()> handler;
    {
        QMutexLocker lock(&m_takenMutex);
        // An unchanged list returns early, so the handler runs only on a real change.
        if (names == m_taken)
            return;
        m_taken = names;
        // The handler is copied under the lock and called after it is released, so it can call
        // takenDevices() itself.
        handler = m_takenHandler;
    }
    if (handler)
        handler();
}

bool InputStroke::operator==(const InputStroke& other) const
{
    // Strokes are equal only when each of these fields matches.
    return device == other.device && code == other.code && state == other.state && flags == other.flags
        && rolling == other.rolling && x == other.x && y == other.y && information == other.information
        && hardwareId == other.hardwareId;
}
