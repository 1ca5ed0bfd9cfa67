#pragma once

#include "platform/input_filter.h"
#include "platform/linux/evdev_event_writer.h"
#include "platform/linux/evdev_stroke_translator.h"

#include <QByteArray>
#include <QVector>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The key filter over kernel event streams, without the devices themselves: each source is a
// descriptor it reads struct input_event records from (a grabbed /dev/input device, or a pipe
// in tests) and a descriptor it writes the strokes sent back to (the device's uinput
// pass-through, or a pipe). Neither is owned. Devices come and go while it runs: a source can
// be added from any thread while receive() blocks, and a source whose device is gone (end of
// file, ENODEV) is dropped, its keys released, and its number freed for the next device.
class EvdevFilterCore {
public:
    static constexpr int MaxSources = 20;

    EvdevFilterCore();
    ~EvdevFilterCore();
    EvdevFilterCore(const EvdevFilterCore&) = delete;
    EvdevFilterCore& operator=(const EvdevFilterCore&) = delete;

    // Any thread, also while receive() blocks: adds a device with its stroke number (keyboards
    // 1-10, mice 11-20); false when the number is out of range or taken.
    bool addSource(int number, EvdevStrokeTranslator::Kind kind, const QString& name, int input, int passThroughFd);
    // The lowest number no source of the kind has (keyboards 1-10, mice 11-20), or 0 when all ten are taken.
    int freeNumber(EvdevStrokeTranslator::Kind kind) const;
    int sourceCount() const;

    // Before the first receive(): fd is polled along with the sources, and onReadable runs on
    // receive()'s thread when it has something to read. With a watch, receive() keeps waiting
    // for new sources when none is left.
    void setWatch(int fd, std::function<void()> onReadable);
    // Before the first receive(): runs on receive()'s thread once an ended source was dropped and
    // its keys released; its descriptors are then the caller's to close.
    void setDropHandler(std::function<void(int device)> onDropped);

    // Blocks for the next stroke; false once wake() was called, or every source has ended and there is no watch.
    bool receive(InputStroke* stroke);
    // Writes a stroke back on its device's pass-through; false when it names no device or key, or was not written.
    bool send(const InputStroke& stroke);
    // Any thread: receive() returns false from now on.
    void wake();
    // Releases every key and button the pass-throughs hold. No locks, no allocation: safe in a
    // signal handler.
    bool releaseNow();

private:
    struct Source {
        Source(int number, EvdevStrokeTranslator::Kind kind, const QString& name, int input, int passThroughFd);
        int device;
        int inputFd;
        EvdevStrokeTranslator translator;
        EvdevEventWriter writer;
        QByteArray partial; // the start of a record a read cut off
    };

    bool readSource(Source& source);
    void drop(Source& source);
    Source* source(int device) const;
    void nudge();

    // Slot n-1 holds the source numbered n. Atomic, so that addSource() and releaseNow() need no
    // lock; a dropped source is kept (writing nothing) until the core goes, because a
    // releaseNow() on another thread may still be walking it.
    std::array<std::atomic<Source*>, MaxSources> m_slots {};
    std::vector<std::unique_ptr<Source>> m_dropped;
    int m_watchFd = -1;
    std::function<void()> m_onWatch;
    std::function<void(int)> m_onDropped;
    QVector<InputStroke> m_strokes; // read but not yet received
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::atomic<bool> m_woken { false };
};
