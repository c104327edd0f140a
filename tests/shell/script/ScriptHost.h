#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/script/ScriptState.h"
#include "shell/script/HostLuaDelegate.h"
#include "shell/script/LuaManager.h"
#include "shell/script/register/ShellBindings.h"
#include "tests/shell/boot/BootFixture.h"

namespace shelltest {

// A real engine on a temporary data folder with a runtime manager on an object
// "Driver": its state has the modules and every registration, as the boot makes it.
// The layer's start-up script ships below the framework root, as the search paths
// expect; "Game.lua" is written by each test that starts the manager.
class ScriptHostTest : public BootTest {
protected:
    explicit ScriptHostTest(engine::PlatformKind platform = engine::PlatformKind::Desktop)
        : BootTest(platform) {
        resetHostState();
    }
    ~ScriptHostTest() override {
        if (engine_) engine_->shutdown();
        resetHostState();
    }
    static void resetHostState() {
        LuaFramework::LuaManager::instance.reset();
        GameLib::hostLua::HostLuaDelegate::initstance.reset();
    }

    // Folder of the start-up Lua files for the fixture's platform: the shipped folder on the
    // desktop, the per-version folder on phones.
    std::string gameluaFolder() const { return LuaFramework::Util::DataPath() + "gamelua/"; }
    void writeGameFile(const std::string& name, const std::string& text) {
        writeText(gameluaFolder() + name, text);
    }
    void installStartupScript() {
        const std::string layer = folder.data() + "/LuaFramework/" + engine::script::kScriptFolder + "/";
        std::filesystem::create_directories(layer);
        std::filesystem::copy_file(std::string(SHELL_SCRIPT_LAYER_DIR) + "/" + engine::script::kStartupScript,
                                   layer + engine::script::kStartupScript,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // A manager on a new object "Driver" (created, not started).
    LuaFramework::LuaManager* createManager() {
        host = engine::GameObject::create("Driver");
        manager = host->addComponent<LuaFramework::LuaManager>(&LuaFramework::registerShellClasses);
        return manager;
    }
    // Created and started with `gameLua` as "Game.lua".
    LuaFramework::LuaManager* startManager(const std::string& gameLua) {
        installStartupScript();
        writeGameFile("Game.lua", gameLua);
        createManager();
        manager->InitStart();
        return manager;
    }

    // Runs a chunk; its failures (Lua checks included) fail the test.
    void run(const std::string& chunk) {
        try {
            manager->lua->doString(chunk, "test");
        } catch (const engine::script::ScriptError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    double number(const std::string& expression) {
        manager->lua->doString("__result = " + expression, "read");
        return manager->lua->globals().get("__result").toNumber().value_or(-9999);
    }
    std::string text(const std::string& expression) {
        manager->lua->doString("__result = tostring(" + expression + ")", "read");
        return manager->lua->globals().get("__result").toString().value_or("");
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine().step();
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& e : console->entries()) out.push_back(e.message);
        return out;
    }
    int count(const std::string& line) const {
        int n = 0;
        for (const auto& l : lines()) n += l == line;
        return n;
    }
    int countPrefix(const std::string& prefix) const {
        int n = 0;
        for (const auto& l : lines()) n += l.rfind(prefix, 0) == 0;
        return n;
    }

    engine::GameObject* host = nullptr;
    LuaFramework::LuaManager* manager = nullptr;
};

}  // namespace shelltest
