#pragma once

#include "macros/game_mode.h"
#include "platform/fake/fake_input_filter.h"
#include "platform/fake/fake_macro_clock.h"
#include "platform/fake/fake_virtual_input.h"

#include <QStringList>

// Game mode on fakes, with its log lines collected; B is the only key name it knows.
struct GameModeOnFakes {
    FakeInputFilter input;
    FakeVirtualInput device;
    FakeMacroClock clock;
    GameMode gameMode { pieces() };
    QStringList logLines;

    GameModeOnFakes()
    {
        QObject::connect(&gameMode, &GameMode::logLine, [this](const QString& line) { logLines << line; });
    }

    GameMode::Pieces pieces()
    {
        GameMode::Pieces pieces;
        pieces.virtualInput = &device;
        pieces.filter = &input;
        pieces.clock = &clock;
        pieces.lookup = [](const QString& name) { return name == QLatin1String("B") ? QStringLiteral("5") : QString(); };
        return pieces;
    }
};

