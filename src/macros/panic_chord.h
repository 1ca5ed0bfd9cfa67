#pragma once

#include "platform/input_filter.h"

// The way out of game mode when a map or a macro leaves the keyboard unusable: with both
// Ctrl keys held, a press of Escape. Fed every keyboard stroke of the physical devices.
class PanicChord {
public:
    // True for the Escape press that completes the chord. Inline: every stroke passes here.
    bool isPanic(const InputStroke& stroke)
    {
        if (!stroke.isKeyboard())
            return false;
        const bool up = stroke.state & InputStroke::KeyUp;
        const bool e0 = stroke.state & InputStroke::KeyE0;
        if (stroke.code == CtrlCode)
            (e0 ? m_rightCtrl : m_leftCtrl) = !up;
        return stroke.code == EscapeCode && !e0 && !up && m_leftCtrl && m_rightCtrl;
    }

private:
    static constexpr quint16 CtrlCode = 0x1D;
    static constexpr quint16 EscapeCode = 0x01;
    bool m_leftCtrl = false;
    bool m_rightCtrl = false;
};
