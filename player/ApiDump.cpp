/*
 * Starts an engine with a Lua state, describes the classes bound in that state and writes the
 * description as JSON to the file named in the options. The order matters: adding the manager
 * brings up the state, the test module is registered into it, and only then is it described, so
 * that the module is included.
 */
#include "player/ApiDump.h"

#include <cstdio>
#include <exception>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/script/ApiDescription.h"
#include "player/TestHarness.h"
#include "shell/script/LuaManager.h"
#include "shell/script/register/ShellBindings.h"

namespace player {

int dumpApi(const PlayerOptions& options) {
    try {
        engine::EngineOptions eo;
        eo.platform = options.platform;
        eo.dataFolder = options.dataFolder;
        eo.persistentFolder = options.persistentFolder;
        eo.manualClock = true;
        engine::Engine engine(eo);
        engine.log().setEchoStderr(false);
        auto* manager = engine::GameObject::create("Driver")->addComponent<LuaFramework::LuaManager>(
            &LuaFramework::registerShellClasses);
        // Checked first because the calls below dereference the state.
        if (!manager->lua || !manager->lua->alive()) throw std::runtime_error("the Lua state did not open");
        TestHarness::registerModule(*manager->lua);
        const std::string json =
            engine::script::apiJson(engine::script::describeApi(*manager->lua),
                                    std::string(engine::platformKindName(options.platform)));
        std::ofstream out(options.dumpApi, std::ios::binary | std::ios::trunc);
        out << json;
        // Flushing brings out buffered write errors before success is returned; a file that could
        // not be opened also fails here.
        if (!out.flush()) throw std::runtime_error("cannot write '" + options.dumpApi + "'");
        engine.shutdown();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shellplayer: --dump-api: %s\n", e.what());
        return 1;
    }
}

}  // namespace player
