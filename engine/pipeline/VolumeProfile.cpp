/*
 * Keeps a profile's components in one list, found by a linear scan that compares the addresses of
 * type objects, so two types match only when they are the same object.
 */
#include "engine/pipeline/VolumeProfile.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

VolumeComponent* VolumeProfile::find(const VolumeComponentType& type) const {
    for (const auto& c : components_) {
        if (&c->type() == &type) return c.get();
    }
    return nullptr;
}

VolumeComponent& VolumeProfile::add(const VolumeComponentType& type) {
    if (VolumeComponent* existing = find(type)) return *existing;
    components_.push_back(type.create());
    return *components_.back();
}

void VolumeProfile::set(std::shared_ptr<VolumeComponent> component) {
    if (!component) throw std::invalid_argument("a volume profile cannot hold an empty component");
    for (auto& c : components_) {
        if (&c->type() == &component->type()) {
            // Replaced in its slot, so the order of the list stays as it was; holders of the old
            // component's shared pointer keep it alive.
            c = std::move(component);
            return;
        }
    }
    components_.push_back(std::move(component));
}

bool VolumeProfile::remove(const VolumeComponentType& type) {
    return std::erase_if(components_, [&type](const auto& c) { return &c->type() == &type; }) > 0;
}

}  // namespace engine
