#pragma once

#include <memory>
#include <string_view>

#include "engine/gfx/RenderTexture.h"

namespace engine {

// Names a render target for a command buffer: the camera's colour target, a temporary by its
// shader-property id, or a render texture. Resolved only when the buffer is executed.
class RenderTargetIdentifier {
public:
    enum class Kind { CameraTarget, Temporary, Texture };

    RenderTargetIdentifier() = default;  // the camera's colour target
    static RenderTargetIdentifier cameraTarget() { return {}; }
    static RenderTargetIdentifier temporary(int propertyId);
    static RenderTargetIdentifier temporary(std::string_view propertyName);
    RenderTargetIdentifier(RenderTexturePtr texture);

    Kind kind() const { return kind_; }
    int propertyId() const { return id_; }  // -1 unless a temporary
    const RenderTexturePtr& texture() const { return texture_; }

    bool operator==(const RenderTargetIdentifier&) const = default;

private:
    Kind kind_ = Kind::CameraTarget;
    int id_ = -1;
    RenderTexturePtr texture_;
};

// A named temporary slot: made from a shader-property name, its identifier is that name's
// temporary. The camera-target handle stands for the camera's own target.
class RenderTargetHandle {
public:
    RenderTargetHandle() = default;  // the camera target
    explicit RenderTargetHandle(std::string_view propertyName) { init(propertyName); }

    static const RenderTargetHandle& cameraTarget();

    void init(std::string_view propertyName);
    int id() const { return id_; }  // -1 for the camera target
    RenderTargetIdentifier identifier() const;
    bool isCameraTarget() const { return id_ < 0; }
    bool operator==(const RenderTargetHandle&) const = default;

private:
    int id_ = -1;
};

}  // namespace engine
