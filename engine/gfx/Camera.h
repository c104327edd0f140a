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

    // Cameras draw in ascending depth; equal depths in the order they were enabled.
    float depth() const { return depth_; }
    void setDepth(float depth);
    int cullingMask = -1;  // layers seen, one bit per layer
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
    // Every enabled camera of the current engine, in drawing order.
    static std::vector<Camera*> allCameras();

protected:
    // Enabling and disabling keep the engine's camera order.
    void onEnable() final;
    void onDisable() final;

private:
    float depth_ = 0;
    bool registered_ = false;
};

}  // namespace engine
