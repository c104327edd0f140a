/*
 * Turns a camera's settings into a pixel rectangle, an aspect ratio and view and projection
 * matrices, and keeps the camera in the engine's list while it is enabled. The static lookups read
 * that list, so they see enabled cameras only, and give an empty result without a current engine.
 * Sizes come from the target texture if one is set, otherwise from the screen.
 */
#include "engine/gfx/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/SceneRenderer.h"

namespace engine {

void Camera::setDepth(float depth) {
    if (depth == depth_) return;
    depth_ = depth;
    // A camera outside the list cannot put its order out of date.
    if (registered_) engine().cameras().markDirty();
}

void Camera::onEnable() {
    engine().cameras().add(*this);
    registered_ = true;
}

void Camera::onDisable() {
    engine().cameras().remove(*this);
    registered_ = false;
}

std::vector<Camera*> Camera::allCameras() {
    Engine* engine = Engine::currentOrNull();
    if (!engine) return {};
    return engine->cameras().ordered();
}

Camera* Camera::main() {
    Engine* engine = Engine::currentOrNull();
    if (!engine) return nullptr;
    for (Camera* c : engine->cameras().ordered()) {
        if (c->gameObject()->compareTag("MainCamera")) return c;
    }
    return nullptr;
}

int Camera::targetWidth() const {
    if (targetTexture) return targetTexture->width();
    return gameObject() ? engine().screen().width() : 0;
}

int Camera::targetHeight() const {
    if (targetTexture) return targetTexture->height();
    return gameObject() ? engine().screen().height() : 0;
}

// Edges are rounded, so that cameras splitting a target share their border pixels exactly.
PixelRect Camera::pixelRect(int width, int height) const {
    auto edge = [](float fraction, int size) {
        // With a width of 101, two cameras meeting at 0.5 both get edge 51: one covers 0 to 51,
        // the other 51 to 101.
        return std::clamp(static_cast<int>(std::lround(fraction * static_cast<float>(size))), 0, size);
    };
    int x0 = edge(rect.x, width), x1 = edge(rect.xMax(), width);
    int y0 = edge(rect.y, height), y1 = edge(rect.yMax(), height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

float Camera::aspect() const {
    return aspect(pixelRect());
}

float Camera::aspect(PixelRect r) const {
    if (aspect_) return *aspect_;
    // An empty rectangle gives 1, which avoids a division by zero.
    return r.width > 0 && r.height > 0 ? static_cast<float>(r.width) / static_cast<float>(r.height) : 1.0f;
}

void Camera::render() {
    if (!alive() || !gameObject() || !GraphicsDevice::current()) return;
    SceneRenderer(engine()).render(*this);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    Matrix4x4 cameraToWorld = Matrix4x4::trs(t->position(), t->rotation(), {1, 1, 1});
    // The flip makes view space look down -z: a point 5 units ahead has view z -5.
    return Matrix4x4::scale({1, 1, -1}) * cameraToWorld.inverse();
}

Matrix4x4 Camera::projectionMatrix(float a) const {
    if (orthographic) {
        const float h = orthographicSize;
        return Matrix4x4::ortho(-h * a, h * a, -h, h, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
    Vec3 view = worldToCameraMatrix().multiplyPoint(world);
    Vec4 clip = projectionMatrix() * Vec4{view.x, view.y, view.z, 1};
    // In perspective, w is 0 for a point level with the camera, so it is divided by 1 instead.
    const float w = clip.w != 0 ? clip.w : 1;
    // Maps -1..1 to 0..1; z is the distance ahead, negative behind the camera.
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, -view.z};
}

}  // namespace engine
