#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class FunctionMap;

// Device macros: the page's macro text becomes a list of 3-byte records the
// device plays itself.
namespace macro {

enum class StepKind {
    KeyDown,
    KeyUp,
    Delay,
    MouseDown,
    MouseUp,
    WheelUp,
    WheelDown,
    AbsoluteXY,
    RelativeXY,
    SpearLB,
    SpearRT,
    Replays,
    MacrosDelay,
};

struct Step {
    StepKind kind;
    QString value;
    bool operator==(const Step& other) const { return kind == other.kind && value == other.value; }
};

// Encoding stops once this many items are produced (the step that crosses it stays).
constexpr int kItemLimit = 798;

// Steps of text; taskType "MACROS" (any case) joins several macros with ":" and "+".
// Pieces that do not parse, unknown step names and keys the map lacks are dropped.
QVector<Step> parse(const QString& taskType, const QString& text, const FunctionMap& map);

// Record items of steps, in order, cut at kItemLimit.
QStringList encodeSteps(const QVector<Step>& steps);

// The macro bytes of text as a code string; empty when no step survives.
QString encode(const QString& taskType, const QString& text, const FunctionMap& map);

} // namespace macro
