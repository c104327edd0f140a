/*
 * Holds two parallel lists in registry order, the blended components and an untouched copy of
 * their defaults. A recomputation calls reset() first and then blend() for the contributing
 * components, each call starting from what the earlier ones left. Types registered later are
 * appended on access.
 */
#include "engine/pipeline/VolumeStack.h"

namespace engine {

VolumeStack::VolumeStack() {
    addNewTypes();
}

void VolumeStack::addNewTypes() {
    const auto& types = VolumeComponentRegistry::types();
    while (components_.size() < types.size()) {
        // The current size is the index of the next type to add, which keeps positions equal to
        // the type.index that get() uses.
        const VolumeComponentType* type = types[components_.size()];
        defaults_.push_back(type->create());
        components_.push_back(type->create());
        components_.back()->setAllOverridesTo(false);
    }
}

VolumeComponent* VolumeStack::get(const VolumeComponentType& type) {
    if (type.index >= components_.size()) addNewTypes();
    return components_[type.index].get();
}

VolumeComponent* VolumeStack::find(std::string_view typeName) {
    const VolumeComponentType* type = VolumeComponentRegistry::find(typeName);
    return type ? get(*type) : nullptr;
}

const std::vector<std::shared_ptr<VolumeComponent>>& VolumeStack::components() {
    addNewTypes();
    return components_;
}

void VolumeStack::reset() {
    addNewTypes();
    for (size_t i = 0; i < components_.size(); ++i) {
        VolumeComponent& c = *components_[i];
        const VolumeComponent& d = *defaults_[i];
        c.active = true;
        const auto& to = c.parameters();
        const auto& from = d.parameters();
        for (size_t p = 0; p < to.size(); ++p) {
            // Parameters are paired by position, which holds because both instances come from the
            // same type's create().
            to[p]->copyValueFrom(*from[p]);
            to[p]->overrideState = false;
        }
    }
}

void VolumeStack::blend(const VolumeComponent& from, float t) {
    VolumeComponent& into = *get(from.type());
    const auto& source = from.parameters();
    const auto& target = into.parameters();
    for (size_t p = 0; p < source.size(); ++p) {
        if (!source[p]->overrideState) continue;
        // Order matters: from 0, blending to 1 and then to 0, both at 0.5, gives 0.5 and then
        // 0.25.
        target[p]->interpolateTowards(*source[p], t);
        target[p]->overrideState = true;
    }
}

}  // namespace engine
