#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"
#include "engine/gfx/CameraHooks.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/RenderTexture.h"

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

// What a camera is for: effects skip some kinds (an editor's scene view, a preview, a reflection).
enum class CameraType { Game, SceneView, Preview, Reflection };

// Extra images a camera renders besides its colour, as bit flags.
enum DepthTextureMode : int { DepthTextureNone = 0, DepthTextureDepth = 1 };

// A camera: what part of the scene it sees and where its image goes. It looks along its
// transform's +Z with +Y up; the view matrix turns that into GL's view space (looking down -Z).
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
    float orthographicSize = 5;  // half the view's height in world units
    float fieldOfView = 60;      // vertical, in degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Rect rect{0, 0, 1, 1};  // the viewport, as fractions of the target
    int depthTextureMode = DepthTextureNone;
    CameraType cameraType = CameraType::Game;
    std::shared_ptr<RenderTexture> targetTexture;  // null: the screen
    CameraHooks hooks;                             // run at points of every frame of this camera

    // The first enabled camera tagged "MainCamera" in the current engine, or nullptr.
    static Camera* main();
    // Every enabled camera of the current engine, in drawing order.
    static std::vector<Camera*> allCameras();

    // The size of what the camera draws into: its target texture, or the screen.
    int targetWidth() const;
    int targetHeight() const;
    // The viewport in pixels of a target of that size, clamped to it.
    PixelRect pixelRect(int width, int height) const;
    PixelRect pixelRect() const { return pixelRect(targetWidth(), targetHeight()); }

    // Width over height of the viewport, unless set.
    float aspect() const;
    float aspect(PixelRect viewport) const;
    void setAspect(float aspect) { aspect_ = aspect; }
    void resetAspect() { aspect_.reset(); }

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const { return projectionMatrix(aspect()); }
    Matrix4x4 projectionMatrix(float aspect) const;
    Matrix4x4 worldToClipMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }
    // x and y from 0 to 1 across the viewport, z the distance in front of the camera.
    Vec3 worldToViewportPoint(Vec3 world) const;

    // Draws this camera now, into its target, outside the frame's order (a snapshot into a
    // texture, say). Does nothing without a graphics device; does not count for visibility.
    void render();

protected:
    // Enabling and disabling keep the engine's camera order.
    void onEnable() final;
    void onDisable() final;

private:
    float depth_ = 0;
    bool registered_ = false;
    std::optional<float> aspect_;
};

}  // namespace engine
