#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "shell/log/ConsoleSwitch.h"

// The desktop console's component, on the object "Console" that the boot keeps across
// scene loads.
class WinConsole : public engine::Behaviour {
public:
    const char* typeName() const override { return "WinConsole"; }

    std::unique_ptr<ConsoleSwitch> _consoleSwitch;

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;
};
