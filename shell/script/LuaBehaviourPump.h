#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/script/ScriptRef.h"

namespace LuaFramework {

class LuaBehaviour;

// Runs the per-frame functions of the script-driven components of one state, one
// batch per frame phase: the engine visits this one component, which calls "Update"
// (or "LateUpdate", "FixedUpdate") of every running LuaBehaviour whose table has it,
// in the order they started, with the message handler pushed once for the batch.
// A behaviour whose table lacks a phase's function is never visited in that phase.
// A failing call is reported as the engine reports a failing component, and the
// others go on.
class LuaBehaviourPump : public engine::Behaviour {
public:
    enum Phase { Update, LateUpdate, FixedUpdate, kPhaseCount };

    const char* typeName() const override { return "LuaBehaviourPump"; }

    // Adds `b` to the phase's batch, or refreshes its registry slots if it is in.
    void join(LuaBehaviour& b, Phase phase, int functionRef, int tableRef,
              const engine::script::ScriptRef& state);
    // Takes `b` out of every batch.
    void leave(LuaBehaviour& b);

protected:
    void update() override { run(Update); }
    void lateUpdate() override { run(LateUpdate); }
    void fixedUpdate() override { run(FixedUpdate); }
    void onDestroy() override;

private:
    struct Entry {
        LuaBehaviour* behaviour;  // null: left during a batch, dropped at the next compaction
        int functionRef;
        int tableRef;
    };
    void run(Phase phase);
    void compact(Phase phase);

    std::vector<Entry> batches_[kPhaseCount];
    bool dirty_[kPhaseCount] = {};
    int running_ = 0;
    engine::script::ScriptRef state_;  // keeps the state's life record for the batches
};

}  // namespace LuaFramework
