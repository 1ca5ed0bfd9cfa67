#pragma once

#include <QByteArray>
#include <QVector>

// The 65-byte control reports of the virtual device. Byte 0 is 0x40, byte 1 the inner
// length, byte 2 the inner report id; the rest is zero unless named.
namespace vmulti {

constexpr int ReportSize = 65;
constexpr quint8 ControlReport = 0x40;
constexpr quint8 KeyboardId = 0x07;
constexpr quint8 MouseId = 0x04;

// Keyboard: modifier bits in byte 3, up to six key usages from byte 5.
QByteArray keyboardReport(quint8 modifiers, const QVector<quint8>& keys);
// Relative mouse: buttons in byte 3, then x, y and wheel as signed bytes.
QByteArray mouseReport(quint8 buttons, qint8 x, qint8 y, qint8 wheel);

// A report taken apart again, for the backends that turn reports into input.
struct KeyboardState {
    quint8 modifiers = 0;
    QVector<quint8> keys; // non-zero usages, in report order
};
struct MouseState {
    quint8 buttons = 0;
    qint8 x = 0;
    qint8 y = 0;
    qint8 wheel = 0;
};
bool readKeyboard(const QByteArray& report, KeyboardState* state);
bool readMouse(const QByteArray& report, MouseState* state);

} // namespace vmulti
