#pragma once

// How the pointer speeds up on fast moves: a move of more than threshold pixels at once is
// multiplied by numerator / denominator; 1 / 1 moves the pointer as the mouse does.
struct PointerAcceleration {
    int numerator = 1;
    int denominator = 1;
    int threshold = 0;

    bool operator==(const PointerAcceleration& other) const
    {
        return numerator == other.numerator && denominator == other.denominator && threshold == other.threshold;
    }
};

// The desktop's pointer settings. Each setter applies its setting at once; false when this
// backend has no such setting or could not change it (the setting is then left as it was).
class PointerSettings {
public:
    virtual ~PointerSettings();
    // Acceleration of every pointer; numerator, denominator positive, threshold not negative.
    virtual bool setAcceleration(const PointerAcceleration& acceleration) = 0;
    // Pointer speed from -1.0 (slowest) through 0.0 (the default) to 1.0 (fastest).
    virtual bool setSpeed(double speed) = 0;
    // Lines a notch of the vertical wheel scrolls (1 or more).
    virtual bool setWheelLines(int lines) = 0;
    // Characters a notch of the horizontal wheel scrolls (1 or more).
    virtual bool setWheelColumns(int columns) = 0;
    // The longest time between the clicks of a double click, in milliseconds.
    virtual bool setDoubleClickTime(int milliseconds) = 0;
};
