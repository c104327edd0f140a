#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/core/Collision.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {

// The per-frame calls, each with its own list of behaviours in the world.
enum class FramePhase : uint8_t { Fixed, Update, Late, Gui, RenderObject, Count };

// A component that can be enabled and receives the frame's life-cycle calls.
// The calls arrive in this order: awake, onEnable, start (before the first
// frame call), then fixedUpdate / update / lateUpdate / onGUI every frame,
// and onDisable, onDestroy at the end.
//
// The base versions of the per-frame calls do nothing and take the behaviour out
// of that call's list, so a frame only visits behaviours that override it.
// Overrides must not call them.
class Behaviour : public Component {
public:
    Behaviour() { claimKind(ComponentKind::Behaviour); }
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    // Whether the frame visits this behaviour in that phase: it is running and, as far as the
    // frame has seen, overrides that phase's call.
    bool runsIn(FramePhase phase) const { return runSlot_[static_cast<size_t>(phase)] != kNoSlot; }
    const char* typeName() const override { return "Behaviour"; }

    // Routines run until their first wait at once, then resume from the frame loop.
    // They stop when this behaviour is destroyed or its object deactivated.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    // Calls the method registered under `name` after `seconds` of game time.
    void invoke(const std::string& name, float seconds);
    void invokeRepeating(const std::string& name, float seconds, float repeatRate);
    void cancelInvoke(const std::string& name);
    void cancelInvoke();
    bool isInvoking(const std::string& name) const;

    // Named methods and messages, reached by invoke() and GameObject::sendMessage().
    bool callMethod(const std::string& name);
    bool receiveMessage(const std::string& name, const std::string& argument);

protected:
    void defineMethod(std::string name, std::function<void()> method);
    void defineMessage(std::string name, std::function<void(const std::string&)> handler);

    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void update() { skip(FramePhase::Update); }
    virtual void lateUpdate() { skip(FramePhase::Late); }
    virtual void fixedUpdate() { skip(FramePhase::Fixed); }
    virtual void onGUI() { skip(FramePhase::Gui); }
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationQuit() {}
    virtual void onBecameVisible() {}
    virtual void onBecameInvisible() {}
    // Around each camera's rendering, on the behaviours of that camera's object.
    virtual void onPreRender() {}
    virtual void onPostRender() {}
    virtual void onRenderObject() { skip(FramePhase::RenderObject); }
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionStay(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}
    // `other` is the other collider; nullptr when it is already gone.
    virtual void onTriggerEnter(Component* /*other*/) {}
    virtual void onTriggerStay(Component* /*other*/) {}
    virtual void onTriggerExit(Component* /*other*/) {}
    // On the object of a character controller, for each collider it ran into while moving.
    virtual void onControllerColliderHit(const ControllerColliderHit&) {}
    // The rectangle of this object's rect transform changed size or place relative to its pivot.
    virtual void onRectTransformDimensionsChange() {}

private:
    friend class World;
    friend class RectTransform;
    bool enabled_ = true;
    bool enabledCalled_ = false;  // onEnable ran and onDisable has not
    bool started_ = false;
    void skip(FramePhase phase) { skipped_ |= uint8_t(1u << static_cast<unsigned>(phase)); }
    bool skips(FramePhase phase) const { return skipped_ & (1u << static_cast<unsigned>(phase)); }

    static constexpr size_t kPhases = static_cast<size_t>(FramePhase::Count);
    static_assert(kPhases <= 8, "skipped_ holds one bit per phase");
    static constexpr int kNoSlot = -1;
    // Every phase starts without a slot, however many phases there are.
    static constexpr std::array<int, kPhases> noSlots() {
        std::array<int, kPhases> slots{};
        slots.fill(kNoSlot);
        return slots;
    }
    bool running_ = false;
    uint8_t skipped_ = 0;                           // phases whose call this behaviour does not override
    std::array<int, kPhases> runSlot_ = noSlots();  // slots in the world's phase lists
    std::unordered_map<std::string, std::function<void()>> methods_;
    std::unordered_map<std::string, std::function<void(const std::string&)>> messages_;
};

template <>
inline constexpr uint8_t componentKindOf<Behaviour> = static_cast<uint8_t>(ComponentKind::Behaviour);

}  // namespace engine
