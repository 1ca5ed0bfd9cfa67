/*
 * Recording starts only when installable; each move while recording appends "x,y;" to the text
 * that stopTrack returns.
 */
#include "platform/fake/fake_mouse_hook.h"

bool FakeMouseHook::startTrack()
{
    m_recording = m_installable;
    return m_recording;
}

QString FakeMouseHook::stopTrack()
{
    m_recording = false;
    return m_track;
}

void FakeMouseHook::pushMove(int x, int y)
{
    if (m_recording)
        m_track += QStringLiteral("%1,%2;").arg(x).arg(y);
}
