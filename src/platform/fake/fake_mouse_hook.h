#pragma once

#include "platform/mouse_hook.h"

// A hook without a desktop: pushMove() adds what a real pointer move would record.
class FakeMouseHook : public MouseHook {
public:
    bool startTrack() override;
    QString stopTrack() override;
    bool recording() const override { return m_recording; }

    void setInstallable(bool installable) { m_installable = installable; }
    // Records a move at (x, y) while recording; ignored otherwise.
    void pushMove(int x, int y);

private:
    bool m_installable = true;
    bool m_recording = false;
    QString m_track;
};
