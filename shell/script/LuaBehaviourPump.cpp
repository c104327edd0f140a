#include "shell/script/LuaBehaviourPump.h"

#include <exception>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/script/detail/BatchCall.h"
#include "shell/script/LuaBehaviour.h"

namespace LuaFramework {

namespace {

// The engine's own wording for a failing component; a behaviour that left its batch
// during the failing call (destroyed by it) is reported without its object.
void report(const LuaBehaviour* b, engine::World& world, const char* what) {
    const engine::GameObject* go = b ? b->gameObject() : nullptr;
    std::string where = go ? " on \"" + go->name() + "\"" : std::string();
    world.log().exception("LuaBehaviour" + where + ": " + what);
}

}  // namespace

void LuaBehaviourPump::join(LuaBehaviour& b, Phase phase, int functionRef, int tableRef,
                            const engine::script::ScriptRef& state) {
    if (!state_.valid()) state_ = state;
    int& slot = b.pumpSlots_[phase];
    auto& batch = batches_[phase];
    if (slot >= 0) {
        batch[static_cast<size_t>(slot)] = {&b, functionRef, tableRef};
        return;
    }
    slot = static_cast<int>(batch.size());
    batch.push_back({&b, functionRef, tableRef});
}

void LuaBehaviourPump::leave(LuaBehaviour& b) {
    for (int p = 0; p < kPhaseCount; ++p) {
        int& slot = b.pumpSlots_[p];
        if (slot < 0) continue;
        batches_[p][static_cast<size_t>(slot)].behaviour = nullptr;
        slot = -1;
        dirty_[p] = true;
    }
}

void LuaBehaviourPump::compact(Phase phase) {
    if (!dirty_[phase] || running_ > 0) return;
    auto& batch = batches_[phase];
    size_t out = 0;
    for (const Entry& e : batch) {
        if (!e.behaviour) continue;
        e.behaviour->pumpSlots_[phase] = static_cast<int>(out);
        batch[out++] = e;
    }
    batch.resize(out);
    dirty_[phase] = false;
}

void LuaBehaviourPump::run(Phase phase) {
    compact(phase);
    const auto& batch = batches_[phase];
    if (batch.empty()) return;
    // Held for the batch: a call may destroy this component or close the state.
    const engine::script::ScriptRef state = state_;
    engine::script::detail::BatchCall calls(state.life());
    engine::World& world = gameObject()->world();
    ++running_;
    // Behaviours that join during the batch wait for the next one.
    const size_t n = batch.size();
    for (size_t i = 0; i < n && calls.usable(); ++i) {
        const Entry e = batch[i];
        if (!e.behaviour) continue;
        try {
            calls.call(e.functionRef, e.tableRef);
        } catch (const std::exception& error) {
            report(batches_[phase][i].behaviour, world, error.what());
        }
    }
    --running_;
}

void LuaBehaviourPump::onDestroy() {
    for (int p = 0; p < kPhaseCount; ++p) {
        for (Entry& e : batches_[p]) {
            if (e.behaviour) e.behaviour->pumpSlots_[p] = -1;
            e.behaviour = nullptr;
        }
        dirty_[p] = true;
    }
    state_.release();
}

}  // namespace LuaFramework
