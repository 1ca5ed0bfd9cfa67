#include "platform/linux/x11_connection.h"

#include <QByteArray>

#include <X11/Xlib.h>

X11Connection::X11Connection() = default;

X11Connection::~X11Connection()
{
    if (m_display)
        XCloseDisplay(m_display);
}

_XDisplay* X11Connection::display()
{
    if (!m_tried) {
        m_tried = true;
        if (!qgetenv("DISPLAY").isEmpty())
            m_display = XOpenDisplay(nullptr);
    }
    return m_display;
}
