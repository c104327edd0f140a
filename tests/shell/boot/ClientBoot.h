#pragma once

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/gl/GlContext.h"
#include "engine/platform/ConsoleRecording.h"
#include "engine/ui/UiCompositor.h"
#include "shell/boot/AppConst.h"
#include "shell/boot/BootScenes.h"
#include "shell/boot/BootState.h"
#include "shell/boot/Util.h"
#include "shell/log/GameLog.h"
#include "shell/script/HostLuaDelegate.h"
#include "shell/script/register/ShellBindings.h"
#include "tests/shell/log/ShellTestEngine.h"

namespace shelltest {

// The client as the player runs it: an engine on a manual clock with a GPU device and
// the UI compositor, the boot scenes registered, and the process-wide shell state
// fresh before and after.
class ClientBoot {
public:
    // The desktop console records, even when the tests run on a terminal.
    ClientBoot() {
        resetShellState();
        engine::ConsoleRecording::recordAlways(true);
    }
    ~ClientBoot() {
        stop();
        resetShellState();
        engine::ConsoleRecording::recordAlways(false);
    }

    static void resetShellState() {
        LuaFramework::AppConst::ResetStaticState();
        LuaFramework::Util::ResetStaticState();
        LuaFramework::BootState::Reset();
        LuaFramework::GameLog::ResetInstance();
        GameLib::hostLua::HostLuaDelegate::initstance.reset();
    }

    // Loads "InitScene" and runs its first frame.
    void start(engine::EngineOptions options) {
        stop();
        options.manualClock = true;
        options.logToStderr = false;
        engine_ = std::make_unique<engine::Engine>(options);
        console_ = std::make_unique<ConsoleRecord>(engine_->log());
        if (!device_) device_ = std::make_unique<engine::GraphicsDevice>(engine::gl::createHeadlessContext());
        compositor_ = std::make_unique<engine::ui::UiCompositor>(*engine_, *device_);
        engine_->setRenderer(compositor_.get());
        LuaFramework::registerBootScenes(*engine_, &LuaFramework::registerShellClasses);
        engine_->scenes().loadScene("InitScene");
        engine_->step();
    }

    // Ends the engine with its objects' calls; the shell's static state stays.
    void stop() {
        if (engine_) engine_->shutdown();
        console_.reset();
        compositor_.reset();
        engine_.reset();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->step();
    }
    engine::Engine& engine() { return *engine_; }
    ConsoleRecord& console() { return *console_; }
    int count(const std::string& text) const {
        int n = 0;
        for (const auto& e : console_->entries()) n += e.message == text;
        return n;
    }

private:
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<ConsoleRecord> console_;
    std::unique_ptr<engine::GraphicsDevice> device_;  // one for the whole test: restarts keep it
    std::unique_ptr<engine::ui::UiCompositor> compositor_;
};

}  // namespace shelltest
