#pragma once

#include <memory>

// Logic headers hold references without seeing the Lua API.
struct lua_State;

namespace engine::script {

namespace detail {
struct StateLife;
}

// A counted reference to one Lua value, kept in the registry. Copies share the slot; it
// is freed when the last copy is released, and never touched once the state is gone.
class ScriptRef {
public:
    ScriptRef() = default;

    // References the value at `index` (any thread of the state); nil gives an empty reference.
    static ScriptRef fromStack(lua_State* L, int index);

    // Present, not released, and its state still alive.
    bool valid() const;
    explicit operator bool() const { return valid(); }
    // Drops this holder's share. Safe to call twice and after the state is gone.
    void release() { slot_.reset(); }

    // Pushes the value, or nil when not valid.
    void push(lua_State* L) const;
    // The state's main thread, or nullptr when not valid.
    lua_State* mainThread() const;
    // Same slot (and so the same value).
    bool sameSlot(const ScriptRef& other) const { return slot_ == other.slot_; }
    // The same Lua value (raw equality) in the same state; two invalid references are equal.
    bool sameValue(const ScriptRef& other) const;

    // For the call machinery.
    detail::StateLife* life() const { return slot_ ? slot_->life.get() : nullptr; }
    static constexpr int kNoRef = -2;  // LUA_NOREF
    int registryIndex() const { return slot_ ? slot_->ref : kNoRef; }

private:
    struct Slot {
        std::shared_ptr<detail::StateLife> life;
        int ref;
        ~Slot();
    };
    std::shared_ptr<Slot> slot_;
};

}  // namespace engine::script
