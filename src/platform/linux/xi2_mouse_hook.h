#pragma once

#include "platform/mouse_hook.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <thread>

struct _XDisplay;

// The pointer track on an X server: XInput2 raw button releases of the master pointers (so a
// click counts once, whether it came straight from a mouse or was written back by the game-mode
// filter) on a thread of its own, with the pointer's position from XIQueryPointer. Each
// release of the left button appends "x:X,y:YTime:T;" (T the local time of day in ms).
class Xi2MouseHook : public MouseHook {
public:
    Xi2MouseHook();
    ~Xi2MouseHook() override;

    bool startTrack() override;
    QString stopTrack() override;
    bool recording() const override { return m_recording; }

    // The track so far, while recording or not.
    QString track() const;

private:
    void run();
    void appendRelease();

    _XDisplay* m_display = nullptr;
    int m_opcode = 0;
    int m_wake[2] = { -1, -1 };
    std::thread m_thread;
    std::atomic<bool> m_recording { false };
    mutable QMutex m_mutex;
    QString m_track;
};
