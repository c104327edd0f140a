#include "shell/script/LuaBehaviour.h"

#include "engine/core/GameObject.h"
#include "engine/script/ScriptError.h"

namespace LuaFramework {

using engine::script::ScriptError;
using engine::script::ScriptTable;

LuaBehaviour* LuaBehaviour::Create(engine::GameObject* go, ScriptTable luaTable) {
    if (!go) throw ScriptError("LuaBehaviour.Create: no scene object given");
    if (!luaTable) throw ScriptError("LuaBehaviour.Create: no table given");
    // The engine runs the creation and enabling events in here, with the cache still empty.
    auto* behaviour = go->addComponent<LuaBehaviour>();
    behaviour->Init(std::move(luaTable));
    return behaviour;
}

void LuaBehaviour::Init(ScriptTable luaTable) {
    _luaTable = std::move(luaTable);
    InitLuaFunctions();
    call(Slot::Init, this);
    call(Slot::Awake);
    call(Slot::OnEnable);
}

void LuaBehaviour::InitLuaFunctions() {
    for (std::string_view name : kFunctionNames) InitLuaFunction(name);
}

void LuaBehaviour::InitLuaFunction(std::string_view funcName) {
    auto slot = slotOf(funcName);
    if (!slot) return;
    engine::script::ScriptFunction& cached = _functionsCache[static_cast<size_t>(*slot)];
    if (cached.isSet()) return;
    // As table[name] reads it in a script: inherited through the metatable too.
    engine::script::ScriptValue value = _luaTable.get(funcName);
    if (value.isNil()) return;
    if (value.type() != LUA_TFUNCTION) {
        throw ScriptError("LuaBehaviour: the table's \"" + std::string(funcName) + "\" is a " +
                          value.typeName() + ", not a function");
    }
    cached = value.toFunction();
    cachedSlots_ |= static_cast<uint16_t>(1u << static_cast<size_t>(*slot));
}

void LuaBehaviour::CallFunction(std::string_view funcName) {
    if (auto slot = slotOf(funcName)) call(*slot);
}

bool LuaBehaviour::isCached(std::string_view funcName) const {
    auto slot = slotOf(funcName);
    return slot && _functionsCache[static_cast<size_t>(*slot)].isSet();
}

std::optional<LuaBehaviour::Slot> LuaBehaviour::slotOf(std::string_view funcName) {
    for (size_t i = 0; i < kSlotCount; ++i) {
        if (kFunctionNames[i] == funcName) return static_cast<Slot>(i);
    }
    return std::nullopt;
}

void LuaBehaviour::onDestroy() {
    // The engine's disabling event has come first, so "OnDisable" has run already.
    // Released whatever "__destroy__" does, so no reference outlives the component.
    struct Release {
        LuaBehaviour& self;
        ~Release() {
            for (auto& f : self._functionsCache) f.release();
            self.cachedSlots_ = 0;
            self._luaTable.release();
            self._luaTable = {};
        }
    } release{*this};
    call(Slot::Destroy);
}

}  // namespace LuaFramework
