/*
 * Follows each Ctrl key separately from its own presses and releases, with E0 marking the right
 * one, and reports only an Escape press without E0 while both are down.
 */
#include "macros/panic_chord.h"

#include "platform/input_filter.h"

namespace {

constexpr quint16 CtrlCode = 0x1D;
constexpr quint16 EscapeCode = 0x01;

} // namespace

bool PanicChord::isPanic(const InputStroke& stroke)
{
    if (!stroke.isKeyboard())
        return false;
    const bool up = stroke.state & InputStroke::KeyUp;
    const bool e0 = stroke.state & InputStroke::KeyE0;
    if (stroke.code == CtrlCode)
        (e0 ? m_rightCtrl : m_leftCtrl) = !up;
    return stroke.code == EscapeCode && !e0 && !up && m_leftCtrl && m_rightCtrl;
}
