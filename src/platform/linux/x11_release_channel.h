#pragma once

#include <atomic>
#include <cstdint>

struct _XDisplay;

// A connection to the X server kept only for letting go in an emergency. It records which X
// keycodes and buttons the XTest device holds (atomically, from the normal sending path),
// and releaseHeld() writes the XTest releases of exactly those as raw requests with one
// write(2), then waits (half a second at the most) for the server's reply to a request sent
// after them: no Xlib call, no lock, no allocation, so a signal handler or a watchdog may call
// it while the normal connection is blocked or in an unknown state.
class X11ReleaseChannel {
public:
    X11ReleaseChannel() = default;
    ~X11ReleaseChannel();
    X11ReleaseChannel(const X11ReleaseChannel&) = delete;
    X11ReleaseChannel& operator=(const X11ReleaseChannel&) = delete;

    // Opens the connection (DISPLAY); false without a display or the XTest extension.
    bool open();
    bool isOpen() const { return m_fd >= 0; }

    void noteKey(int xKeycode, bool down);
    void noteButton(int xButton, bool down);
    // Presses or releases a key or button through XTest on display (the caller's normal connection),
    // noted here before a press and after a release, so an emergency release never misses one.
    void fakeKey(_XDisplay* display, int xKeycode, bool down);
    void fakeButton(_XDisplay* display, int xButton, bool down);
    bool holdsAnything() const;

    // Async-signal-safe: releases every key and button noted as held and forgets them; returns once
    // the server has carried the releases out (or did not answer in time).
    void releaseHeld();

private:
    _XDisplay* m_display = nullptr;
    int m_fd = -1;
    std::uint8_t m_opcode = 0;
    std::atomic<std::uint64_t> m_keys[4] = {};
    std::atomic<std::uint32_t> m_buttons { 0 };
    std::atomic<bool> m_written { false }; // raw requests went out: Xlib's count is off
};
