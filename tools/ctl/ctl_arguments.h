#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace ctl {

// What one run of tessavine-ctl was asked to do.
struct Invocation {
    enum class Command { Help, Version, List, Get, SetDpi, SetButton, Profile, GameMode, Music };

    Command command = Command::Help;
    bool json = false; // machine-readable output
    bool start = false; // start a hidden host when none runs
    int timeoutMs = 30000; // how long to wait for each reply

    QString device; // as typed: a device key or a part of it
    int stage = 0; // SetDpi: 1-based
    int dpi = 0; // SetDpi
    QString mode; // SetButton: the button mode, as the host names it ("1")
    QString button; // SetButton: the button's index or name
    QString function; // SetButton
    QString profile; // Profile
    QString gameMode; // GameMode: "on", "off", "default", "1".."3"; "" asks for the state
    QString music; // Music: "play", "pause" or "stop"
    QString file; // Music play
};

// The arguments read, or why they cannot be (a usage error, exit status 2).
struct ParsedArguments {
    std::optional<Invocation> invocation;
    QString error;
};

// Reads the arguments after the program's name.
ParsedArguments parseArguments(const QStringList& arguments);

// The text --help prints.
QString helpText();

// Lowest and highest DPI a stage takes; the device keeps DPI in steps of kDpiStep.
constexpr int kDpiStep = 50;
constexpr int kMaxDpi = 0xFFFF * kDpiStep;

} // namespace ctl
