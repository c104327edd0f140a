#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/script/ScriptCall.h"

namespace engine {
class GameObject;
}

namespace LuaFramework {

class LuaBehaviourPump;

// Lets a script table act as a scene component: the object's life-cycle events call
// the table's functions, with the table first, as method calls. Only the functions the
// table holds when it is attached are ever called. The per-frame functions run in the
// batches of the state's LuaBehaviourPump, and only in the phases the table has.
class LuaBehaviour : public engine::Behaviour {
public:
    // The recognised function names, in the order they are looked up.
    enum class Slot { Init, Awake, Start, Update, LateUpdate, FixedUpdate, OnEnable, OnDisable, Destroy };
    static constexpr size_t kSlotCount = 9;
    static constexpr std::array<std::string_view, kSlotCount> kFunctionNames = {
        "__init__",    "Awake",    "Start",     "Update",     "LateUpdate",
        "FixedUpdate", "OnEnable", "OnDisable", "__destroy__"};

    const char* typeName() const override { return "LuaBehaviour"; }

    // Adds a new LuaBehaviour to `go` and attaches `luaTable` to it.
    static LuaBehaviour* Create(engine::GameObject* go, engine::script::ScriptTable luaTable);

    // Attaches a table: caches its functions under the names not cached yet, then calls
    // "__init__" (with this component), "Awake" and "OnEnable". A recognised name that
    // holds neither a function nor nil raises ScriptError and ends the attach, as does
    // a table of a state that no runtime manager pumps.
    void Init(engine::script::ScriptTable luaTable);
    void InitLuaFunctions();
    void InitLuaFunction(std::string_view funcName);

    // Calls the cached function with the table first; nothing when it is not cached.
    // A script error passes to the caller.
    void CallFunction(std::string_view funcName);
    template <class A>
    void CallFunction(std::string_view funcName, const A& arg1) {
        if (auto slot = slotOf(funcName)) call(*slot, arg1);
    }

    bool isCached(std::string_view funcName) const;
    const engine::script::ScriptTable& luaTable() const { return _luaTable; }

protected:
    // The per-frame calls are not overridden: the pump makes them.
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class LuaBehaviourPump;
    static std::optional<Slot> slotOf(std::string_view funcName);
    // Into the pump's batches of the cached per-frame functions, while running.
    void joinPump();
    void leavePump();

    // The slot is known, so no name is looked up, and a name never cached costs one
    // bit test.
    template <class... A>
    void call(Slot slot, const A&... args) {
        const auto index = static_cast<size_t>(slot);
        if (!(cachedSlots_ & (1u << index))) return;
        const engine::script::ScriptFunction& f = _functionsCache[index];
        if (f.isSet()) f.call(_luaTable, args...);  // unset once the state is closed
    }

    // By recognised name; empty slots are names not cached.
    std::array<engine::script::ScriptFunction, kSlotCount> _functionsCache;
    uint16_t cachedSlots_ = 0;
    bool started_ = false;
    bool running_ = false;  // started and enabled: what the engine would run every frame
    engine::script::ScriptTable _luaTable;
    engine::Ref<LuaBehaviourPump> pump_;
    int pumpSlots_[3] = {-1, -1, -1};  // places in the pump's batches, by pump phase
};

}  // namespace LuaFramework
