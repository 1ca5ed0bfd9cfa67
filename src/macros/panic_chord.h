#pragma once

struct InputStroke;

// The way out of game mode when a map or a macro leaves the keyboard unusable: with both
// Ctrl keys held, a press of Escape. Fed every keyboard stroke of the physical devices.
class PanicChord {
public:
    // True for the Escape press that completes the chord.
    bool isPanic(const InputStroke& stroke);

private:
    bool m_leftCtrl = false;
    bool m_rightCtrl = false;
};
