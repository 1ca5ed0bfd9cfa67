/*
 * Injects keys, buttons, motion, wheel notches and text into an X server through XTest. open()
 * connects, opens the release channel and collects spare keycodes; sendReport hands each report to
 * m_state, which calls the sink overrides here, and key and button events are passed through
 * m_release. Text uses a keycode that already types the character, with Shift when needed, or else
 * binds the character to a spare keycode. Once the connection is lost, m_broken stops further Xlib
 * calls.
 */
#include "platform/linux/xtest_virtual_input.h"

#include "platform/linux/input_codes.h"
#include "platform/linux/x11_display.h"
#include "platform/linux/x11_errors.h"

#include <QString>
#include <QVector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// A lost connection marks the backend broken instead of ending the process.
void connectionLost(Display*, void* data)
{
    *static_cast<bool*>(data) = true;
}

// Printable Latin-1 code points are their own keysyms; the rest use the Unicode keysym range, e.g.
// U+20AC gives 0x010020AC.
KeySym keysymOf(uint codePoint)
{
    if (codePoint == '\n' || codePoint == '\r')
        return XK_Return;
    if (codePoint == '\t')
        return XK_Tab;
    if ((codePoint >= 0x20 && codePoint <= 0x7E) || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return KeySym(codePoint);
    return KeySym(0x01000000 + codePoint);
}

constexpr int WheelUpButton = 4;
constexpr int WheelDownButton = 5;

} // namespace

XTestVirtualInput::XTestVirtualInput() = default;

XTestVirtualInput::~XTestVirtualInput()
{
    close();
}

bool XTestVirtualInput::open()
{
    if (m_display)
        return true;
    installNonFatalX11ErrorHandler();
    m_display = openX11Display([](Display* display) {
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        return XTestQueryExtension(display, &event, &error, &major, &minor) != False;
    });
    if (!m_display)
        return false;
    // Without the release channel the display is closed again and open() fails as a whole.
    if (!m_release.open()) {
        closeX11Display(m_display);
        m_display = nullptr;
        return false;
    }
    m_broken = false;
    XSetIOErrorExitHandler(m_display, connectionLost, &m_broken);
    // Events of this client are never held back by another client's server grab.
    XTestGrabControl(m_display, True);
    findSpareKeycodes();
    // 0 when the layout has no Left Shift, which keeps typeKeysym from typing shifted symbols on
    // existing keys.
    m_shiftKeycode = XKeysymToKeycode(m_display, XK_Shift_L);
    return true;
}

bool XTestVirtualInput::sendReport(const QByteArray& report)
{
    if (!m_display || m_broken)
        return false;
    // m_state gets this object as its sink, so key, button, motion and wheel below receive what
    // the report changes.
    if (!m_state.apply(report, *this))
        return false;
    return flush();
}

bool XTestVirtualInput::moveCursor(int x, int y)
{
    if (!m_display || m_broken)
        return false;
    // Screen -1 is the current screen; x and y are absolute.
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    return flush();
}

bool XTestVirtualInput::typeText(const QString& text)
{
    if (!m_display || m_broken)
        return false;
    bool typed = true;
    for (uint codePoint : text.toUcs4())
        typed = typeKeysym(keysymOf(codePoint)) && typed;
    return flush() && typed;
}

void XTestVirtualInput::close()
{
    if (!m_display)
        return;
    if (!m_broken) {
        // These need the live connection, so they are skipped once it is lost; XSync makes them
        // reach the server before it closes.
        m_state.releaseAll(*this);
        unbindSpareKeycodes();
        XSync(m_display, False);
    }
    // Whatever the normal path could not release goes through the spare connection.
    m_release.releaseHeld();
    closeX11Display(m_display);
    m_display = nullptr;
}

void XTestVirtualInput::releaseNow()
{
    m_release.releaseHeld();
}

void XTestVirtualInput::key(int evdevCode, bool down)
{
    fakeKey(evdevCode + inputcodes::XKeycodeOffset, down);
}

void XTestVirtualInput::button(int bit, bool down)
{
    fakeButton(inputcodes::xButtonFromReportBit(bit), down);
}

void XTestVirtualInput::motion(int dx, int dy)
{
    XTestFakeRelativeMotionEvent(m_display, dx, dy, CurrentTime);
}

void XTestVirtualInput::wheel(int notches)
{
    // E.g. -3 gives three press-release pairs of button 5; 0 sends nothing.
    const int button = notches > 0 ? WheelUpButton : WheelDownButton;
    for (int i = 0; i < qAbs(notches); ++i) {
        XTestFakeButtonEvent(m_display, uint(button), True, CurrentTime);
        XTestFakeButtonEvent(m_display, uint(button), False, CurrentTime);
    }
}

void XTestVirtualInput::fakeKey(int xKeycode, bool down)
{
    m_release.fakeKey(m_display, xKeycode, down);
}

void XTestVirtualInput::fakeButton(int xButton, bool down)
{
    m_release.fakeButton(m_display, xButton, down);
}

bool XTestVirtualInput::flush()
{
    XFlush(m_display);
    // The I/O error handler sets m_broken during the flush when the connection is gone.
    return !m_broken;
}

bool XTestVirtualInput::typeKeysym(unsigned long keysym)
{
    const KeyCode existing = XKeysymToKeycode(m_display, keysym);
    if (existing != 0) {
        // Only group 0 is looked at: level 0 types the keysym directly, level 1 with Shift. E.g.
        // 'A' on a US layout is level 1 of the 'a' key, so Shift is pressed around it.
        const bool plain = XkbKeycodeToKeysym(m_display, existing, 0, 0) == keysym;
        const bool shifted = !plain && XkbKeycodeToKeysym(m_display, existing, 0, 1) == keysym;
        if (plain || (shifted && m_shiftKeycode != 0)) {
            if (shifted)
                fakeKey(m_shiftKeycode, true);
            fakeKey(existing, true);
            fakeKey(existing, false);
            if (shifted)
                fakeKey(m_shiftKeycode, false);
            return true;
        }
    }
    // A keysym found only at another level or group also ends up here.
    if (m_spareKeycodes.isEmpty())
        return false;
    int slot = m_spareBindings.indexOf(keysym);
    if (slot < 0) {
        // Round robin: with 16 spares, the 17th distinct keysym replaces the binding in slot 0.
        slot = m_nextSpare;
        m_nextSpare = (m_nextSpare + 1) % m_spareKeycodes.size();
        // Bound in both columns, so a held Shift changes nothing; the binding is in place on
        // the server before the key event that uses it.
        KeySym both[2] = { keysym, keysym };
        XChangeKeyboardMapping(m_display, m_spareKeycodes.at(slot), 2, both, 1);
        m_spareBindings[slot] = keysym;
        XSync(m_display, False);
    }
    fakeKey(m_spareKeycodes.at(slot), true);
    fakeKey(m_spareKeycodes.at(slot), false);
    return !m_broken;
}

void XTestVirtualInput::unbindSpareKeycodes()
{
    for (int slot = 0; slot < m_spareKeycodes.size(); ++slot) {
        if (m_spareBindings.at(slot) == NoSymbol)
            continue;
        KeySym none = NoSymbol;
        // A single NoSymbol leaves the keycode empty again.
        XChangeKeyboardMapping(m_display, m_spareKeycodes.at(slot), 1, &none, 1);
        m_spareBindings[slot] = NoSymbol;
    }
}

void XTestVirtualInput::findSpareKeycodes()
{
    constexpr int MostSpares = 16;
    m_spareKeycodes.clear();
    m_spareBindings.clear();
    m_nextSpare = 0;
    int minKeycode = 0;
    int maxKeycode = 0;
    XDisplayKeycodes(m_display, &minKeycode, &maxKeycode);
    int perKeycode = 0;
    KeySym* map = XGetKeyboardMapping(m_display, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &perKeycode);
    // With no map there are no spares, and text the layout cannot type fails.
    if (!map)
        return;
    // From the top: the low keycodes are the ones real keyboards use.
    for (int keycode = maxKeycode; keycode >= minKeycode && m_spareKeycodes.size() < MostSpares; --keycode) {
        bool empty = true;
        for (int column = 0; column < perKeycode; ++column)
            empty = empty && map[(keycode - minKeycode) * perKeycode + column] == NoSymbol;
        if (empty) {
            m_spareKeycodes.append(keycode);
            m_spareBindings.append(NoSymbol);
        }
    }
    XFree(map);
}
