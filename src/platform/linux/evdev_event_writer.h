#pragma once

#include <QtGlobal>

#include <array>
#include <atomic>

// Writes kernel input events (struct input_event records) to a uinput device, or to any file
// descriptor, and remembers which keys and buttons it left pressed, so that releaseAll() can let
// them go from any thread or from a signal handler.
class EvdevEventWriter {
public:
    explicit EvdevEventWriter(int fd = -1) { setFd(fd); }

    // The descriptor written to (not owned); -1 writes nothing.
    void setFd(int fd) { m_fd.store(fd); }
    int fd() const { return m_fd.load(); }

    // One event; false when it could not be written whole.
    bool write(quint16 type, quint16 code, qint32 value);
    // The end of a group of events that belong together (SYN_REPORT).
    bool sync();
    // Whether the key or button (EV_KEY code) is held by what was written.
    bool holds(quint16 code) const;
    bool holdsAnything() const;
    // Writes a release for every key and button held, then a sync. No locks, no allocation:
    // safe in a signal handler.
    bool releaseAll();

private:
    static constexpr int KeyCount = 0x300; // KEY_CNT
    static constexpr int Words = KeyCount / 64;

    std::atomic<int> m_fd { -1 };
    std::array<std::atomic<quint64>, Words> m_held {};
};
