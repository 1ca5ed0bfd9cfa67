#pragma once

#include "platform/pointer_settings.h"

#include <vector>

// Applies each setting through every backend it holds (not owned), so every part of the
// desktop that keeps a setting gets it; true when at least one of them took it.
class PointerSettingsChain : public PointerSettings {
public:
    explicit PointerSettingsChain(std::vector<PointerSettings*> backends);

    bool setAcceleration(const PointerAcceleration& acceleration) override;
    bool setSpeed(double speed) override;
    bool setWheelLines(int lines) override;
    bool setWheelColumns(int columns) override;
    bool setDoubleClickTime(int milliseconds) override;

private:
    template <typename Apply> bool applyAll(Apply apply);

    std::vector<PointerSettings*> m_backends;
};
