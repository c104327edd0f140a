#include "shell/script/LuaBehaviour.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/script/ScriptError.h"
#include "shell/script/LuaBehaviourPump.h"
#include "shell/script/LuaManager.h"

namespace LuaFramework {

using engine::script::ScriptError;
using engine::script::ScriptTable;

namespace {

// The pump of the runtime manager whose state holds `table`.
LuaBehaviourPump* pumpOf(const ScriptTable& table) {
    LuaManager* manager = LuaManager::instance.get();
    if (!manager || !manager->lua || manager->lua->lua() != table.ref().mainThread()) {
        throw ScriptError("LuaBehaviour: the table's Lua state has no runtime manager to run it");
    }
    return manager->behaviourPump();
}

constexpr struct {
    LuaBehaviour::Slot slot;
    LuaBehaviourPump::Phase phase;
} kPumped[] = {{LuaBehaviour::Slot::Update, LuaBehaviourPump::Update},
               {LuaBehaviour::Slot::LateUpdate, LuaBehaviourPump::LateUpdate},
               {LuaBehaviour::Slot::FixedUpdate, LuaBehaviourPump::FixedUpdate}};

}  // namespace

LuaBehaviour* LuaBehaviour::Create(engine::GameObject* go, ScriptTable luaTable) {
    if (!go) throw ScriptError("LuaBehaviour.Create: no scene object given");
    if (!luaTable) throw ScriptError("LuaBehaviour.Create: no table given");
    pumpOf(luaTable);  // before the component is added
    // Its own calls may destroy it at once; nil goes back to the script then.
    engine::World::CallScope scope(go->world());
    // The engine runs the creation and enabling events in here, with the cache still empty.
    auto* behaviour = go->addComponent<LuaBehaviour>();
    if (!behaviour) return nullptr;
    behaviour->Init(std::move(luaTable));
    return behaviour->alive() ? behaviour : nullptr;
}

void LuaBehaviour::Init(ScriptTable luaTable) {
    LuaBehaviourPump* pump = pumpOf(luaTable);
    if (pump_.get() != pump) {
        leavePump();
        pump_ = pump;
    }
    _luaTable = std::move(luaTable);
    joinPump();  // the batches call with the new table from now on, even if caching fails
    InitLuaFunctions();
    // Its own life-cycle calls may destroy it at once: its memory must outlive them.
    engine::World::CallScope scope(gameObject()->world());
    call(Slot::Init, this);
    if (alive()) call(Slot::Awake);
    if (alive()) call(Slot::OnEnable);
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
    joinPump();
}

void LuaBehaviour::CallFunction(std::string_view funcName) {
    if (auto slot = slotOf(funcName)) call(*slot);
}

void LuaBehaviour::start() {
    started_ = true;
    struct Join {
        LuaBehaviour& self;
        // As the engine starts running a behaviour after its first-frame call, failed or not.
        ~Join() {
            if (self.alive() && self.isActiveAndEnabled()) {
                self.running_ = true;
                self.joinPump();
            }
        }
    } join{*this};
    call(Slot::Start);
}

void LuaBehaviour::onEnable() {
    if (started_) {
        running_ = true;
        joinPump();
    }
    call(Slot::OnEnable);
}

void LuaBehaviour::onDisable() {
    running_ = false;
    leavePump();
    call(Slot::OnDisable);
}

void LuaBehaviour::joinPump() {
    LuaBehaviourPump* pump = pump_.get();
    if (!running_ || !pump) return;
    for (const auto& [slot, phase] : kPumped) {
        const auto index = static_cast<size_t>(slot);
        if (!(cachedSlots_ & (1u << index))) continue;
        pump->join(*this, phase, _functionsCache[index].ref().registryIndex(),
                   _luaTable.ref().registryIndex(), _luaTable.ref());
    }
}

void LuaBehaviour::leavePump() {
    if (LuaBehaviourPump* pump = pump_.get()) pump->leave(*this);
    for (int& slot : pumpSlots_) slot = -1;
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
    running_ = false;
    leavePump();
    call(Slot::Destroy);
}

}  // namespace LuaFramework
