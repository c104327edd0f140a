#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/script/FileLoader.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptFunction.h"
#include "engine/script/ScriptLooper.h"
#include "engine/script/ScriptState.h"
#include "engine/script/ScriptValue.h"
#include "shell/script/ClassRegistration.h"

namespace LuaFramework {

class LuaBehaviourPump;

// Owns the client's one Lua state: opens its C modules, registers the shell's
// classes, sets the search paths, runs "Game.lua" and its "Start", and starts the
// per-frame pump. The only way native code calls global script functions.
class LuaManager : public engine::Behaviour {
public:
    using Results = std::optional<std::vector<engine::script::ScriptValue>>;

    // The host passes the registration of the shell's classes (the registration library sits
    // above the boot and the SDK bridge whose classes it registers); a manager given none logs
    // an error line when it opens its state.
    using ClassRegistration = ShellClassRegistration;

    explicit LuaManager(ClassRegistration shellClasses = nullptr);
    ~LuaManager() override;
    const char* typeName() const override { return "LuaManager"; }

    // The process-wide manager; reads as absent once that component is destroyed.
    static engine::Ref<LuaManager> instance;

    std::unique_ptr<engine::script::ScriptState> lua;
    std::shared_ptr<engine::script::FileLoader> loader;
    engine::Ref<engine::script::ScriptLooper> loop;
    bool isLoadGameLua = false;

    void InitStart();
    // Calls the global function `funcName`; empty when it is missing or failed
    // (the failure is logged, nothing is raised).
    Results CallFunction(const std::string& funcName, const std::vector<engine::script::ScriptValue>& args);
    // The same with native arguments (numbers, texts, booleans, engine objects).
    template <class... A>
    Results Call(const std::string& funcName, const A&... args);
    // Errors of these three reach the caller.
    void DoFile(const std::string& filename);
    void LuaDoString(const std::string& luStr);
    void LuaGC();
    // Switches Driver's frame-rate overlay; defined with the boot, where Driver is.
    void showFPS(bool isShow);
    // Pump destroyed, state disposed, loader dropped. Called from inside a script, the
    // state is disposed as soon as no script runs in it any more.
    void Close();

    // Runs the per-frame functions of this state's LuaBehaviours; made on first use,
    // on this object.
    LuaBehaviourPump* behaviourPump();

    void InitLuaPath();
    void StartMain();
    void StartLooper();

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    ClassRegistration shellClasses_;
    engine::Ref<LuaBehaviourPump> pump_;
    // The global functions native code has called, by name: a frame's "gameTick" is
    // found again without a new reference, as long as the global holds the same function.
    struct CalledGlobal {
        std::string name;
        engine::script::ScriptFunction function;
    };
    std::vector<CalledGlobal> calledGlobals_;

    // The global function `funcName` now; empty (the miss logged) when there is none.
    engine::script::ScriptFunction globalFunction(const std::string& funcName);

    engine::script::ScriptState& openState(const char* operation);
    void logCallError(const std::string& funcName, const std::string& message);
    void deleteExtractedFiles();
};

template <class... A>
LuaManager::Results LuaManager::Call(const std::string& funcName, const A&... args) {
    try {
        engine::script::ScriptFunction function = globalFunction(funcName);
        if (!function) return std::nullopt;
        return function.callAll(args...);
    } catch (const std::exception& e) {
        const auto* script = dynamic_cast<const engine::script::ScriptError*>(&e);
        logCallError(funcName, script ? script->message() : e.what());
        return std::nullopt;
    }
}

}  // namespace LuaFramework
