#pragma once

#include <memory>

#include "engine/pipeline/VolumeComponent.h"

namespace engine::script {

// A parameter for scripts: shares its component's owner, so the handle keeps the component
// alive. The component must be held by a std::shared_ptr (profiles, stacks and "New" do so).
template <class P>
std::shared_ptr<P> parameterHandle(VolumeComponent& component, P& parameter) {
    return std::shared_ptr<P>(component.shared_from_this(), &parameter);
}

}  // namespace engine::script
