#pragma once

#include "platform/input_filter.h"

#include <QVector>

#include <linux/input.h>

// The strokes of one grabbed keyboard or mouse: its kernel events in, the filter's strokes out,
// and a stroke written back as kernel events again. Keys become set-1 make codes with the E0
// flag; mouse buttons (left, right, middle, side, extra), movement and both wheels gathered up
// to each sync become one mouse stroke. Events a stroke cannot carry (a keyboard's buttons, a
// mouse's keys, other axes) are handed back to be passed on unchanged.
class EvdevStrokeTranslator {
public:
    enum class Kind { Keyboard, Mouse };
    // The information of a keyboard stroke that the key repeats (held down).
    static constexpr quint32 RepeatInformation = 1;

    EvdevStrokeTranslator(int device, Kind kind, const QString& name);

    // Feeds one event: completed strokes are appended to strokes, events to pass on unchanged to
    // passOn (with their sync).
    void feed(const input_event& event, QVector<InputStroke>* strokes, QVector<input_event>* passOn);
    // The events that play a stroke of this device, ending with a sync; empty when it names no key.
    QVector<input_event> events(const InputStroke& stroke);

private:
    void keyEvent(const input_event& event, QVector<InputStroke>* strokes, QVector<input_event>* passOn);
    void flushMouse(QVector<InputStroke>* strokes);
    InputStroke stroke() const;

    int m_device;
    Kind m_kind;
    QString m_name;
    bool m_passedOn = false; // events passed on since the last sync
    // The mouse stroke gathered since the last sync.
    bool m_pending = false;
    quint16 m_buttons = 0;
    qint32 m_x = 0;
    qint32 m_y = 0;
    int m_wheel = 0;
    int m_fineWheel = 0;
    bool m_hasFineWheel = false;
    int m_horizontal = 0;
    int m_fineHorizontal = 0;
    bool m_hasFineHorizontal = false;
    // Fine wheel written back that does not yet make a whole notch.
    int m_wheelRest = 0;
    int m_horizontalRest = 0;
};
