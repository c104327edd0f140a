/*
 * Builds the values that name a render target, turning property names into shader ids; no texture
 * is looked up here.
 */
#include "engine/pipeline/RenderTargetIdentifier.h"

#include "engine/gfx/Shader.h"

namespace engine {

RenderTargetIdentifier RenderTargetIdentifier::temporary(int propertyId) {
    RenderTargetIdentifier id;
    id.kind_ = Kind::Temporary;
    id.id_ = propertyId;
    return id;
}

RenderTargetIdentifier RenderTargetIdentifier::temporary(std::string_view propertyName) {
    return temporary(Shader::propertyToID(propertyName));
}

RenderTargetIdentifier::RenderTargetIdentifier(RenderTexturePtr texture)
    : kind_(texture ? Kind::Texture : Kind::CameraTarget), texture_(std::move(texture)) {}

const RenderTargetHandle& RenderTargetHandle::cameraTarget() {
    static const RenderTargetHandle handle;
    return handle;
}

void RenderTargetHandle::init(std::string_view propertyName) {
    id_ = Shader::propertyToID(propertyName);
}

RenderTargetIdentifier RenderTargetHandle::identifier() const {
    return id_ < 0 ? RenderTargetIdentifier::cameraTarget() : RenderTargetIdentifier::temporary(id_);
}

}  // namespace engine
