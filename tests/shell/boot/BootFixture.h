#pragma once

#include "shell/boot/AppConst.h"
#include "shell/boot/Util.h"
#include "tests/shell/log/ShellTestEngine.h"

namespace shelltest {

// Static boot state as before a first boot, on entry and on exit.
struct FreshBootState {
    FreshBootState() { reset(); }
    ~FreshBootState() { reset(); }
    static void reset() {
        LuaFramework::AppConst::ResetStaticState();
        LuaFramework::Util::ResetStaticState();
    }
};

class BootTest : public ShellEngineTest {
protected:
    explicit BootTest(engine::PlatformKind platform = engine::PlatformKind::Desktop)
        : ShellEngineTest(platform) {}

    // Replaces the fixture's engine by one of another platform kind, with fresh static state.
    void useEngine(engine::PlatformKind platform) {
        dropEngine();
        FreshBootState::reset();
        engine_ = std::make_unique<engine::Engine>(engineOptions(folder, platform));
        console = std::make_unique<ConsoleRecord>(engine_->log());
    }

    FreshBootState fresh;
};

}  // namespace shelltest
