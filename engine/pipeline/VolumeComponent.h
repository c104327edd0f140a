#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pipeline/VolumeParameter.h"

namespace engine {

class VolumeComponent;

// A kind of volume component, known by name and by a small index that volume stacks use to
// keep one instance of each.
struct VolumeComponentType {
    std::string name;
    size_t index = 0;
    std::function<std::shared_ptr<VolumeComponent>()> create;  // an instance with its defaults
};

// Every volume component type of the process. A type joins when it is first used (constructed,
// or asked for by VolumeStack::get<T>) or when registered by name; loading profiles by name
// needs the names registered first. Main thread.
class VolumeComponentRegistry {
public:
    static const std::vector<const VolumeComponentType*>& types();
    static const VolumeComponentType* find(std::string_view name);

    // The type of T, registered under T::kTypeName on first use.
    template <class T>
    static const VolumeComponentType& typeOf() {
        static const VolumeComponentType& type =
            add(T::kTypeName, []() -> std::shared_ptr<VolumeComponent> { return std::make_shared<T>(); });
        return type;
    }

private:
    // Throws std::invalid_argument for an empty name or one taken by another type.
    static const VolumeComponentType& add(std::string name,
                                          std::function<std::shared_ptr<VolumeComponent>()> create);
};

// A set of typed parameters that volumes blend per camera. Derived classes declare their
// parameters as members and list them once, in declaration order, through
// setParameters; they derive from VolumeComponentOf<Self> to have a type.
//
// Components are shared (profiles, stacks and scripts hold them by std::shared_ptr) and are not
// copied; copyValuesFrom takes another instance's values.
class VolumeComponent : public std::enable_shared_from_this<VolumeComponent> {
public:
    // Whether the component takes part in blending (in a profile) or in its effect (in a stack).
    bool active = true;

    virtual ~VolumeComponent() = default;
    VolumeComponent(const VolumeComponent&) = delete;
    VolumeComponent& operator=(const VolumeComponent&) = delete;

    const VolumeComponentType& type() const { return *type_; }
    const std::string& typeName() const { return type_->name; }
    // In declaration order.
    const std::vector<VolumeParameter*>& parameters() const { return parameters_; }
    // The parameter at the position where `name` was listed, or nullptr.
    VolumeParameter* parameter(std::string_view name) const;
    const std::vector<std::string_view>& parameterNames() const { return names_; }

    // Takes the values and override flags of `other`, which must be of the same type.
    void copyValuesFrom(const VolumeComponent& other);
    // Sets every parameter's override flag.
    void setAllOverridesTo(bool state);

    // The post-processing interface: whether the effect has anything to do, and whether it can
    // run on tile-based renderers inside the main pass.
    virtual bool IsActive() const { return active; }
    virtual bool IsTileCompatible() const { return false; }

protected:
    explicit VolumeComponent(const VolumeComponentType& type) : type_(&type) {}
    // Names and members, in the same order.
    void setParameters(std::initializer_list<std::pair<std::string_view, VolumeParameter*>> parameters);

private:
    const VolumeComponentType* type_;
    std::vector<VolumeParameter*> parameters_;
    std::vector<std::string_view> names_;
};

// The base of a concrete component type: `class Fog : public VolumeComponentOf<Fog>` with
// `static constexpr const char* kTypeName = "Fog";`.
template <class Self>
class VolumeComponentOf : public VolumeComponent {
protected:
    VolumeComponentOf() : VolumeComponent(VolumeComponentRegistry::typeOf<Self>()) {}
};

}  // namespace engine
