#include "platform/linux/evdev_report_player.h"

#include <linux/input.h>

namespace {

constexpr quint16 ReportButtons[] = { BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA };

struct TypedKey {
    quint16 code = 0; // 0: no key types the character
    bool shift = false;
};

// The key of a character on the US layout.
TypedKey usKey(QChar character)
{
    static const quint16 letters[26] = { KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K,
        KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z };
    static const char plain[] = "1234567890-=[]\\;',./` \t\n";
    static const char shifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    static const quint16 plainKeys[] = { KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9, KEY_0,
        KEY_MINUS, KEY_EQUAL, KEY_LEFTBRACE, KEY_RIGHTBRACE, KEY_BACKSLASH, KEY_SEMICOLON, KEY_APOSTROPHE, KEY_COMMA,
        KEY_DOT, KEY_SLASH, KEY_GRAVE, KEY_SPACE, KEY_TAB, KEY_ENTER };
    static const quint16 shiftedKeys[]
        = { KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9, KEY_0, KEY_MINUS, KEY_EQUAL, KEY_LEFTBRACE,
              KEY_RIGHTBRACE, KEY_BACKSLASH, KEY_SEMICOLON, KEY_APOSTROPHE, KEY_COMMA, KEY_DOT, KEY_SLASH, KEY_GRAVE };
    static_assert(sizeof plain - 1 == sizeof plainKeys / sizeof plainKeys[0], "one key a plain character");
    static_assert(sizeof shifted - 1 == sizeof shiftedKeys / sizeof shiftedKeys[0], "one key a shifted character");

    const ushort c = character.unicode();
    if (c >= 'a' && c <= 'z')
        return { letters[c - 'a'], false };
    if (c >= 'A' && c <= 'Z')
        return { letters[c - 'A'], true };
    if (c == 0 || c > 0x7F)
        return {};
    for (int i = 0; plain[i]; ++i) {
        if (plain[i] == c)
            return { plainKeys[i], false };
    }
    for (int i = 0; shifted[i]; ++i) {
        if (shifted[i] == c)
            return { shiftedKeys[i], true };
    }
    return {};
}

} // namespace

EvdevReportPlayer::EvdevReportPlayer(EvdevEventWriter& keyboard, EvdevEventWriter& mouse)
    : m_keyboard(keyboard)
    , m_mouse(mouse)
{
}

bool EvdevReportPlayer::play(const QByteArray& report)
{
    m_failed = false;
    if (!m_state.apply(report, *this))
        return false;
    return finish();
}

bool EvdevReportPlayer::releaseAll()
{
    m_failed = false;
    m_state.releaseAll(*this);
    return finish();
}

bool EvdevReportPlayer::finish()
{
    if (m_keyboardTouched && !m_keyboard.sync())
        m_failed = true;
    if (m_mouseTouched && !m_mouse.sync())
        m_failed = true;
    m_keyboardTouched = m_mouseTouched = false;
    return !m_failed;
}

bool EvdevReportPlayer::typeText(const QString& text)
{
    bool all = true;
    for (const QChar character : text) {
        const TypedKey typed = usKey(character);
        if (!typed.code) {
            all = false;
            continue;
        }
        // A shift the reports already hold stays held; one pressed here is let go again.
        const bool pressShift = typed.shift && !m_keyboard.holds(KEY_LEFTSHIFT);
        bool ok = true;
        if (pressShift)
            ok = m_keyboard.write(EV_KEY, KEY_LEFTSHIFT, 1) && m_keyboard.sync();
        ok = ok && m_keyboard.write(EV_KEY, typed.code, 1) && m_keyboard.sync();
        ok = ok && m_keyboard.write(EV_KEY, typed.code, 0) && m_keyboard.sync();
        if (pressShift)
            ok = m_keyboard.write(EV_KEY, KEY_LEFTSHIFT, 0) && m_keyboard.sync() && ok;
        if (!ok)
            return false;
    }
    return all;
}

void EvdevReportPlayer::key(int evdevCode, bool down)
{
    m_keyboardTouched = true;
    if (!m_keyboard.write(EV_KEY, quint16(evdevCode), down ? 1 : 0))
        m_failed = true;
}

void EvdevReportPlayer::button(int bit, bool down)
{
    if (bit < 0 || bit >= int(sizeof ReportButtons / sizeof ReportButtons[0]))
        return;
    m_mouseTouched = true;
    if (!m_mouse.write(EV_KEY, ReportButtons[bit], down ? 1 : 0))
        m_failed = true;
}

void EvdevReportPlayer::motion(int dx, int dy)
{
    m_mouseTouched = true;
    if ((dx && !m_mouse.write(EV_REL, REL_X, dx)) || (dy && !m_mouse.write(EV_REL, REL_Y, dy)))
        m_failed = true;
}

void EvdevReportPlayer::wheel(int notches)
{
    m_mouseTouched = true;
    // Readers that take the fine wheel ignore the notches, and the others the reverse: send both.
    if (!m_mouse.write(EV_REL, REL_WHEEL, notches) || !m_mouse.write(EV_REL, REL_WHEEL_HI_RES, notches * 120))
        m_failed = true;
}
