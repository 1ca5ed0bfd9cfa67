#pragma once

#include "platform/input_filter.h"
#include "platform/linux/evdev_event_writer.h"
#include "platform/linux/evdev_stroke_translator.h"

#include <QByteArray>
#include <QVector>

#include <atomic>
#include <memory>
#include <vector>

// The key filter over kernel event streams, without the devices themselves: each source is a
// descriptor it reads struct input_event records from (a grabbed /dev/input device, or a pipe
// in tests) and a descriptor it writes the strokes sent back to (the device's uinput
// pass-through, or a pipe). Neither is owned.
class EvdevFilterCore {
public:
    EvdevFilterCore();
    ~EvdevFilterCore();
    EvdevFilterCore(const EvdevFilterCore&) = delete;
    EvdevFilterCore& operator=(const EvdevFilterCore&) = delete;

    // Before the first receive(): adds a device with its stroke number (keyboards 1-10, mice 11-20).
    void addSource(int number, EvdevStrokeTranslator::Kind kind, const QString& name, int input, int passThroughFd);
    int sourceCount() const { return int(m_sources.size()); }

    // Blocks for the next stroke; false once every source has ended or wake() was called.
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
        bool ended = false;
    };

    bool readSource(Source& source);
    Source* source(int device);

    std::vector<std::unique_ptr<Source>> m_sources;
    QVector<InputStroke> m_strokes; // read but not yet received
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::atomic<bool> m_woken { false };
};
