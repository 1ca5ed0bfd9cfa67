#include "platform/linux/x11_connection.h"

#include <QByteArray>

#include "platform/linux/x11_display.h"

X11Connection::X11Connection() = default;

X11Connection::~X11Connection()
{
    closeX11Display(m_display);
}

_XDisplay* X11Connection::display()
{
    if (!m_tried) {
        m_tried = true;
        if (!qgetenv("DISPLAY").isEmpty())
            m_display = openX11Display();
    }
    return m_display;
}
