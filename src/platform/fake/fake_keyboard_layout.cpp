/*
 * Every request is recorded, even for unknown layouts, which fail and leave the current layout as
 * it was.
 */
#include "platform/fake/fake_keyboard_layout.h"

bool FakeKeyboardLayout::activate(const QString& layout)
{
    m_requests.append(layout);
    if (!m_layouts.contains(layout))
        return false;
    m_current = layout;
    return true;
}
