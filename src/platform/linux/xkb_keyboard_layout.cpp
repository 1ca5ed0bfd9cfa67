/*
 * Reads the layout list from the root window's XKB rules property and maps between layout names
 * and XKB group numbers; currentLayout and activate read the list again on every call.
 */
#include "platform/linux/xkb_keyboard_layout.h"

#include <QByteArray>
#include <QList>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

QStringList XkbKeyboardLayout::layouts()
{
    Display* dpy = m_x11.display();
    if (!dpy)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom names = XInternAtom(dpy, "_XKB_RULES_NAMES", False);
    // The length is counted in 32-bit units, so up to 4096 bytes of the property are read.
    if (XGetWindowProperty(
            dpy, DefaultRootWindow(dpy), names, 0, 1024, False, XA_STRING, &type, &format, &count, &after, &data)
            != Success
        || !data) {
        return {};
    }
    // rules, model, layout, variant, options: NUL-separated.
    const QList<QByteArray> fields = QByteArray(reinterpret_cast<const char*>(data), int(count)).split('\0');
    XFree(data);
    if (fields.size() < 3)
        return {};
    QStringList result;
    // E.g. a layout field "us,de" gives ["us", "de"], whose indexes are the group numbers.
    for (const QByteArray& layout : fields.at(2).split(','))
        result.append(QString::fromLatin1(layout.trimmed()));
    return result;
}

QString XkbKeyboardLayout::currentLayout()
{
    Display* dpy = m_x11.display();
    const QStringList all = layouts();
    XkbStateRec state {};
    if (!dpy || XkbGetState(dpy, XkbUseCoreKbd, &state) != Success)
        return {};
    // A group past the end of the list gives an empty name.
    return state.group < all.size() ? all.at(state.group) : QString();
}

bool XkbKeyboardLayout::activate(const QString& layout)
{
    Display* dpy = m_x11.display();
    const int group = layouts().indexOf(layout);
    if (!dpy || group < 0)
        return false;
    const bool ok = XkbLockGroup(dpy, XkbUseCoreKbd, unsigned(group));
    XFlush(dpy);
    return ok;
}
