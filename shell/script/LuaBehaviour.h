#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/script/ScriptCall.h"

namespace engine {
class GameObject;
}

namespace LuaFramework {

// Lets a script table act as a scene component: the object's life-cycle events call
// the table's functions, with the table first, as method calls. Only the functions the
// table holds when it is attached are ever called.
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
    // holds neither a function nor nil raises ScriptError and ends the attach.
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
    void start() override { call(Slot::Start); }
    void update() override { call(Slot::Update); }
    void lateUpdate() override { call(Slot::LateUpdate); }
    void fixedUpdate() override { call(Slot::FixedUpdate); }
    void onEnable() override { call(Slot::OnEnable); }
    void onDisable() override { call(Slot::OnDisable); }
    void onDestroy() override;

private:
    static std::optional<Slot> slotOf(std::string_view funcName);

    // The per-frame path: the slot is known, so no name is looked up.
    // The per-frame path: the slot is known, so no name is looked up, and a name never
    // cached costs one bit test (the engine calls every event of every behaviour).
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
    engine::script::ScriptTable _luaTable;
};

}  // namespace LuaFramework
