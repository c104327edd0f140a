#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/pipeline/VolumeComponent.h"

namespace engine {

// One camera's blended volume settings: one instance of every volume component type, holding
// the defaults unless a volume reached a parameter in the last update. The volume manager
// recomputes it every frame from the camera's position; effects read it during that frame.
class VolumeStack {
public:
    VolumeStack();
    VolumeStack(const VolumeStack&) = delete;
    VolumeStack& operator=(const VolumeStack&) = delete;

    // The blended instance of T (never null: a type first asked for here joins the stack with
    // its defaults).
    template <class T>
    T* get() {
        return static_cast<T*>(get(VolumeComponentRegistry::typeOf<T>()));
    }
    VolumeComponent* get(const VolumeComponentType& type);
    // By type name; nullptr for a name no type has.
    VolumeComponent* find(std::string_view typeName);
    // One per registered type, in the order the types joined.
    const std::vector<std::shared_ptr<VolumeComponent>>& components();

    // Every component back to its defaults, override flags off, active.
    void reset();
    // Moves the stack's copy of `from`'s type towards `from` by `t`, for each parameter whose
    // override flag is on in `from`; those parameters read as overridden here afterwards.
    void blend(const VolumeComponent& from, float t);

private:
    // Types registered since the last call get their instance.
    void addNewTypes();

    std::vector<std::shared_ptr<VolumeComponent>> components_;  // by type index
    std::vector<std::shared_ptr<VolumeComponent>> defaults_;    // untouched, for reset
};

}  // namespace engine
