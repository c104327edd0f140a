/*
 * Keeps the process-wide table of volume component types and the parameter list of each component.
 * names_ and parameters_ are parallel vectors that setParameters fills together, and both lookup
 * and copying go by position in them.
 */
#include "engine/pipeline/VolumeComponent.h"

#include <stdexcept>

#include "engine/core/Registry.h"

namespace engine {

namespace {

Registry<VolumeComponentType>& registry() {
    // Constructed on first use, so a type registered during static initialization finds the table
    // ready.
    static Registry<VolumeComponentType> r("volume component types");
    return r;
}

}  // namespace

const char* volumeParameterKindName(VolumeParameterKind kind) {
    switch (kind) {
        case VolumeParameterKind::Float:
            return "float";
        case VolumeParameterKind::MinFloat:
            return "float with a lower bound";
        case VolumeParameterKind::ClampedFloat:
            return "clamped float";
        case VolumeParameterKind::Bool:
            return "bool";
        case VolumeParameterKind::Color:
            return "colour";
        case VolumeParameterKind::Int:
            return "int";
    }
    return "unknown";
}

const std::vector<const VolumeComponentType*>& VolumeComponentRegistry::types() {
    return registry().inOrder();
}

const VolumeComponentType* VolumeComponentRegistry::find(std::string_view name) {
    return registry().find(name);
}

const VolumeComponentType& VolumeComponentRegistry::add(
    std::string name, std::function<std::shared_ptr<VolumeComponent>()> create) {
    VolumeComponentType type;
    type.name = name;
    // The size before the insertion: the first type gets 0, the next 1.
    type.index = registry().size();
    type.create = std::move(create);
    return registry().add(std::move(name), std::move(type));
}

VolumeParameter* VolumeComponent::parameter(std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) return parameters_[i];
    }
    return nullptr;
}

void VolumeComponent::copyValuesFrom(const VolumeComponent& other) {
    // Compares type addresses before anything is written, so a mismatch leaves this component
    // unchanged. Equal types also make the pairing by index below valid, as both instances list
    // the same parameters.
    if (other.type_ != type_) {
        throw std::invalid_argument("cannot copy a " + other.typeName() + " into a " + typeName());
    }
    active = other.active;
    for (size_t i = 0; i < parameters_.size(); ++i) {
        parameters_[i]->copyValueFrom(*other.parameters_[i]);
        parameters_[i]->overrideState = other.parameters_[i]->overrideState;
    }
}

void VolumeComponent::setAllOverridesTo(bool state) {
    for (VolumeParameter* p : parameters_) p->overrideState = state;
}

void VolumeComponent::setParameters(
    std::initializer_list<std::pair<std::string_view, VolumeParameter*>> parameters) {
    parameters_.clear();
    names_.clear();
    // One block each: components are made for every stack and profile.
    parameters_.reserve(parameters.size());
    names_.reserve(parameters.size());
    for (const auto& [name, parameter] : parameters) {
        // Only a view is stored: the characters must outlive the component, as string literals do.
        // The parameter pointers likewise refer to members of the component and are not owned.
        names_.push_back(name);
        parameters_.push_back(parameter);
    }
}

}  // namespace engine
