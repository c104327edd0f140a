#pragma once

#include <memory>

#include "engine/core/Component.h"

namespace engine {

class Camera;
class VolumeStack;

// The render pipeline's own settings for one camera, kept on the camera's object.
class AdditionalCameraData : public Component {
public:
    const char* typeName() const override { return "AdditionalCameraData"; }

    bool renderPostProcessing = false;
    bool renderShadows = true;
    bool requiresDepthTexture = false;
    bool requiresColorTexture = false;
    int volumeLayerMask = 1;
    int rendererIndex = -1;  // -1: the pipeline's default renderer
    // The camera's blended volume settings, made by the volume manager on first use.
    std::shared_ptr<VolumeStack> volumeStack;

    // The camera's data, added to its object when it has none yet.
    static AdditionalCameraData* of(Camera& camera);
};

}  // namespace engine
