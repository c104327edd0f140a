#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/pipeline/VolumeComponent.h"

namespace engine {

// The settings a volume applies: at most one component of each type. Shared between the
// volumes that use it; a change to it shows in the next frame's blending.
class VolumeProfile : public Asset {
public:
    const char* typeName() const override { return "VolumeProfile"; }

    const std::vector<std::shared_ptr<VolumeComponent>>& components() const { return components_; }

    // The profile's component of that type; nullptr when it has none.
    VolumeComponent* find(const VolumeComponentType& type) const;
    template <class T>
    T* get() const {
        return static_cast<T*>(find(VolumeComponentRegistry::typeOf<T>()));
    }
    bool has(const VolumeComponentType& type) const { return find(type) != nullptr; }

    // A new component of that type with its defaults; the one already there when it has one.
    VolumeComponent& add(const VolumeComponentType& type);
    template <class T>
    T& add() {
        return static_cast<T&>(add(VolumeComponentRegistry::typeOf<T>()));
    }
    // Takes `component`, replacing one of the same type.
    void set(std::shared_ptr<VolumeComponent> component);
    bool remove(const VolumeComponentType& type);

private:
    std::vector<std::shared_ptr<VolumeComponent>> components_;
};

}  // namespace engine
