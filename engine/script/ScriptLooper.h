#pragma once

#include "engine/core/Behaviour.h"
#include "engine/script/ScriptFunction.h"

namespace engine::script {

class ScriptState;

// The per-frame pump: a component that drives the Lua side of the start-up script
// (its frame, late-frame and physics-step events and its coroutine waits). The entry
// points are looked up once, at bind, and called by reference. A script error is
// logged as one line with its traceback; the next frame runs again.
class ScriptLooper : public engine::Behaviour {
public:
    const char* typeName() const override { return "ScriptLooper"; }

    // Binds to the state's start-up script; false (with the misses logged) if it has
    // not run.
    bool bind(ScriptState& state);
    void unbind();
    bool bound() const { return frame_.isSet(); }

protected:
    void update() override;
    void lateUpdate() override;
    void fixedUpdate() override;
    void onDestroy() override { unbind(); }

private:
    template <class... A>
    void pump(const ScriptFunction& function, const char* what, const A&... args);

    ScriptFunction frame_;
    ScriptFunction lateFrame_;
    ScriptFunction physicsStep_;
};

}  // namespace engine::script
