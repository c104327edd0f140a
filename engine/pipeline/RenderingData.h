#pragma once

#include "engine/gfx/Camera.h"
#include "engine/gfx/RenderTexture.h"

namespace engine {

class VolumeStack;

// What a pass knows of the camera it draws for.
struct CameraData {
    Camera* camera = nullptr;
    CameraType cameraType = CameraType::Game;
    float renderScale = 1;
    // The camera's colour target as the pipeline draws it: the viewport at the render scale,
    // one sample, 24 depth bits.
    RenderTextureDescriptor cameraTargetDescriptor;
    PixelRect pixelRect;  // the viewport in the camera's target, before the render scale

    bool isSceneViewCamera() const { return cameraType == CameraType::SceneView; }
    bool isPreviewCamera() const { return cameraType == CameraType::Preview; }
    bool isReflectionCamera() const { return cameraType == CameraType::Reflection; }
};

struct RenderingData {
    CameraData cameraData;
    VolumeStack* volumeStack = nullptr;  // the camera's blended volumes, or null
};

}  // namespace engine
