#include "shell/script/LuaManager.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/script/BundledModules.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/bind/EngineBindings.h"
#include "luamods/pb/pb.h"
#include "luamods/pbc/protobuf_c.h"
#include "luamods/sproto/sproto_core.h"
#include "shell/boot/AppConst.h"
#include "shell/boot/StartupFiles.h"
#include "shell/boot/Util.h"
#include "shell/script/LuaBehaviourPump.h"

namespace LuaFramework {

using engine::script::ScriptError;
using engine::script::ScriptState;

engine::Ref<LuaManager> LuaManager::instance;

namespace {

// The Lua C modules. Those that set globals are opened now, as scripts find them
// without require; the rest open on their first require, so that a game that never
// asks for one pays nothing for it.
void openModules(ScriptState& state) {
    // The three protocol codecs are the project's own modules (luamods/).
    state.preloadModule("pb", luaopen_pb);
    // Opening pb would preload its sub-modules; they are required without it too.
    state.preloadModule("pb.io", luaopen_pb_io);
    state.preloadModule("pb.conv", luaopen_pb_conv);
    state.preloadModule("pb.buffer", luaopen_pb_buffer);
    state.preloadModule("pb.slice", luaopen_pb_slice);
    state.preloadModule("pb.unsafe", luaopen_pb_unsafe);
    state.preloadModule("sproto.core", luaopen_sproto_core);
    state.openModule(luaopen_protobuf_c);  // the global `protobuf`
    state.openModule(luaopen_lpeg);
#if !SHELL_LUAJIT
    state.openModule(luaopen_bit);  // LuaJIT's standard libraries have bit built in
#endif
    state.preloadModule("cjson", luaopen_cjson);
    state.preloadModule("cjson.safe", luaopen_cjson_safe);
}

bool runsScript(const ScriptState& state) {
    lua_Debug frame;
    return lua_getstack(state.lua(), 0, &frame) != 0;
}

// States closed from inside one of their own scripts: lua_close would pull the
// stack from under the running code, so they wait here until nothing runs in them.
std::vector<std::unique_ptr<ScriptState>>& retiredStates() {
    static std::vector<std::unique_ptr<ScriptState>> states;
    return states;
}

void disposeIdleRetiredStates() {
    auto& states = retiredStates();
    if (states.empty()) return;
    // Disposing may run finalizers that reach another manager; detach the list first.
    std::vector<std::unique_ptr<ScriptState>> idle;
    for (auto it = states.begin(); it != states.end();) {
        if (!(*it)->alive() || !runsScript(**it)) {
            idle.push_back(std::move(*it));
            it = states.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

LuaManager::LuaManager(ClassRegistration shellClasses) : shellClasses_(shellClasses) {}

LuaManager::~LuaManager() {
    Close();
}

void LuaManager::awake() {
    disposeIdleRetiredStates();
    instance = this;
    // The binding layer keeps a loader per state: this one is the state's loader
    // from its creation on, so every doFile and require goes through its paths.
    loader = std::make_shared<engine::script::FileLoader>();
    lua = std::make_unique<ScriptState>();
    lua->setLoader(loader);
    {
        // Everything made here lives as long as the state: collecting meanwhile only
        // costs time, as the standalone interpreter also finds for its libraries.
        struct CollectorPause {
            lua_State* L;
            explicit CollectorPause(lua_State* state) : L(state) { lua_gc(L, LUA_GCSTOP, 0); }
            ~CollectorPause() { lua_gc(L, LUA_GCRESTART, 0); }
        } pause(lua->lua());
        openModules(*lua);
        lua_settop(lua->lua(), 0);
        // The state itself prepares the callback conversions; the coroutine helpers
        // come with the layer's start-up script, which the pump drives from this object.
        auto batch = lua->beginClassBatch();  // no script runs until the classes are in
        engine::script::registerEngineClasses(*lua);
        if (shellClasses_) {
            shellClasses_(*lua);
        } else {
            engine().log().error(
                "LuaManager: the host passed no registration of the shell's classes; "
                "scripts see the engine's classes only");
        }
    }
}

void LuaManager::update() {
    disposeIdleRetiredStates();
}

void LuaManager::onDestroy() {
    Close();
}

ScriptState& LuaManager::openState(const char* operation) {
    if (!lua || !lua->alive())
        throw ScriptError(std::string("LuaManager.") + operation + ": the Lua state is closed");
    return *lua;
}

void LuaManager::InitStart() {
    InitLuaPath();
    openState("InitStart").start();
    StartMain();
    StartLooper();
}

void LuaManager::InitLuaPath() {
    const engine::Application& app = engine::Engine::current().application();
    const std::string root = AppConst::FrameworkRoot();
    Util::Log("dataPath=" + app.dataPath());
    Util::Log("streamingAssetsPath=" + app.streamingAssetsPath());
    Util::Log("Util.DataPath=" + Util::DataPath());
    Util::Log("Util.AppContentPath=" + Util::AppContentPath());
    Util::Log("FrameworkRoot=" + root);

    if (!loader) throw ScriptError("LuaManager.InitLuaPath: the manager is closed");
    loader->addSearchPath(root + "/Lua");
    loader->addSearchPath(root + "/" + engine::script::kScriptFolder);
    loader->addSearchPath(app.dataPath() + "/lua/");
    loader->addSearchPath(Util::DataPath() + "lua/");
    loader->addSearchPath(Util::DataPath() + "gamelua/");
}

void LuaManager::StartMain() {
    Util::Log("LuaManager start 2");
    Util::Log("#############Enter#####Game.lua##########");
    ScriptState& state = openState("StartMain");
    try {
        state.doFile("Game.lua");
        isLoadGameLua = true;
        if (auto start = state.getFunction("Start")) {
            start->call(gameObject());
            start->release();
        }
    } catch (const ScriptError& e) {
        Util::Log(std::string("######Game.lua####ERROR###lua文件出错,删除解压重启#####") + e.what());
        deleteExtractedFiles();
        engine::Engine::current().scenes().loadScene("RestartScene");
        return;
    }
    engine::Engine::current().application().setVSyncCount(0);
}

// Only a phone extracts the start-up files into the package out folder; on the
// other platforms that folder holds the shipped sources themselves, which nothing
// would bring back, so they are left alone.
void LuaManager::deleteExtractedFiles() {
    if (!engine::Engine::current().application().isMobilePlatform()) return;
    for (const std::string& name : startupLuaFiles) {
        const std::string path = AppConst::GetPackageOutPath() + "gamelua/" + name;
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) continue;
        Util::Log("######删除文件#####" + path);
        std::filesystem::remove(path, ec);
    }
}

void LuaManager::StartLooper() {
    ScriptState& state = openState("StartLooper");
    // A second start (scripts may call InitStart) replaces the pump instead of adding
    // one that would run every event twice.
    if (engine::script::ScriptLooper* old = loop.get()) {
        old->unbind();
        gameObject()->world().destroy(old);
    }
    auto* looper = gameObject()->addComponent<engine::script::ScriptLooper>();
    loop = looper;
    looper->bind(state);
}

LuaBehaviourPump* LuaManager::behaviourPump() {
    if (LuaBehaviourPump* pump = pump_.get()) return pump;
    auto* pump = gameObject()->addComponent<LuaBehaviourPump>();
    pump_ = pump;
    return pump;
}

engine::script::ScriptFunction LuaManager::globalFunction(const std::string& funcName) {
    ScriptState& state = openState("CallFunction");
    auto cached = std::find_if(calledGlobals_.begin(), calledGlobals_.end(),
                               [&](const CalledGlobal& g) { return g.name == funcName; });
    lua_State* L = state.lua();
    // A plain name whose global is still the function called last time: a raw read
    // sees what t[k] sees whenever it finds a value, and compares without a reference.
    if (cached != calledGlobals_.end() && cached->function.isSet() && lua_checkstack(L, 2)) {
        lua_pushlstring(L, funcName.data(), funcName.size());
        lua_rawget(L, LUA_GLOBALSINDEX);
        cached->function.push(L);
        const bool same = lua_rawequal(L, -1, -2);
        lua_pop(L, 2);
        if (same) return cached->function;
    }
    // Otherwise the full lookup: dotted names, metatables, and the miss logged.
    auto found = state.getFunction(funcName);
    if (!found) return {};
    if (funcName.find('.') == std::string::npos) {
        if (cached != calledGlobals_.end()) {
            cached->function = *found;
        } else {
            calledGlobals_.push_back({funcName, *found});
        }
    }
    return *found;
}

LuaManager::Results LuaManager::CallFunction(const std::string& funcName,
                                             const std::vector<engine::script::ScriptValue>& args) {
    try {
        engine::script::ScriptFunction function = globalFunction(funcName);
        if (!function) return std::nullopt;
        return function.callValues(args);
    } catch (const ScriptError& e) {
        logCallError(funcName, e.message());
    } catch (const std::exception& e) {
        logCallError(funcName, e.what());
    }
    return std::nullopt;
}

void LuaManager::logCallError(const std::string& funcName, const std::string& message) {
    Util::Log("funcName=" + funcName + ",message=" + message);
}

void LuaManager::DoFile(const std::string& filename) {
    openState("DoFile").doFile(filename);
}

void LuaManager::LuaDoString(const std::string& luStr) {
    openState("LuaDoString").doString(luStr, "LuaState");
}

void LuaManager::LuaGC() {
    openState("LuaGC").collectGarbage();
}

void LuaManager::Close() {
    if (engine::script::ScriptLooper* looper = loop.get()) {
        looper->unbind();
        gameObject()->world().destroy(looper);
    }
    loop.reset();
    calledGlobals_.clear();
    if (lua && lua->alive() && runsScript(*lua)) {
        retiredStates().push_back(std::move(lua));
    }
    lua.reset();
    loader.reset();
}

}  // namespace LuaFramework
