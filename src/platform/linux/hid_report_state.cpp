#include "platform/linux/hid_report_state.h"

#include "platform/vmulti_reports.h"
#include "platform/linux/input_codes.h"

InputTransitionSink::~InputTransitionSink() = default;

bool HidReportState::apply(const QByteArray& report, InputTransitionSink& sink)
{
    vmulti::KeyboardState keyboard;
    if (vmulti::readKeyboard(report, &keyboard)) {
        QVector<int> keys;
        for (int bit = 0; bit < 8; ++bit) {
            if (keyboard.modifiers & (1u << bit))
                keys.append(inputcodes::evdevFromModifierBit(bit));
        }
        for (quint8 usage : keyboard.keys) {
            const int code = inputcodes::evdevFromHidUsage(usage);
            if (code != 0 && !keys.contains(code))
                keys.append(code);
        }
        setKeys(keys, sink);
        return true;
    }
    vmulti::MouseState mouse;
    if (!vmulti::readMouse(report, &mouse))
        return false;
    setButtons(mouse.buttons, sink);
    if (mouse.x != 0 || mouse.y != 0)
        sink.motion(mouse.x, mouse.y);
    if (mouse.wheel != 0)
        sink.wheel(mouse.wheel);
    return true;
}

void HidReportState::releaseAll(InputTransitionSink& sink)
{
    setKeys({}, sink);
    setButtons(0, sink);
}

void HidReportState::setKeys(const QVector<int>& keys, InputTransitionSink& sink)
{
    for (int code : qAsConst(m_keys)) {
        if (!keys.contains(code))
            sink.key(code, false);
    }
    for (int code : keys) {
        if (!m_keys.contains(code))
            sink.key(code, true);
    }
    m_keys = keys;
}

void HidReportState::setButtons(quint8 buttons, InputTransitionSink& sink)
{
    const quint8 changed = m_buttons ^ buttons;
    for (int bit = 0; bit < inputcodes::ReportButtonCount; ++bit) {
        if ((changed & (1u << bit)) && !(buttons & (1u << bit)))
            sink.button(bit, false);
    }
    for (int bit = 0; bit < inputcodes::ReportButtonCount; ++bit) {
        if ((changed & (1u << bit)) && (buttons & (1u << bit)))
            sink.button(bit, true);
    }
    m_buttons = buttons & quint8((1u << inputcodes::ReportButtonCount) - 1);
}
