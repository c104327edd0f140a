#pragma once

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/gfx/RenderTexture.h"

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

// A camera: what part of the scene it sees and where its image goes.
class Camera : public Behaviour {
public:
    const char* typeName() const override { return "Camera"; }

    float depth = 0;            // cameras draw in ascending depth
    int cullingMask = -1;       // layers seen, one bit per layer
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0};
    bool orthographic = false;
    float orthographicSize = 5;
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    std::shared_ptr<RenderTexture> targetTexture;  // null: the screen

    // The first enabled camera tagged "MainCamera" in the current engine, or nullptr.
    static Camera* main();
    // Every enabled camera of the current engine, in ascending depth.
    static std::vector<Camera*> allCameras();
};

}  // namespace engine
