/*
 * Stores the values shaders share and raises version_ when they are set, so that programs can tell
 * theirs are stale.
 */
#include "engine/gfx/FrameShaderState.h"

namespace engine {

void FrameShaderState::setCamera(const Matrix4x4& view, const Matrix4x4& projection, Vec3 cameraPosition) {
    view_ = view;
    projection_ = projection;
    viewProjection_ = projection * view;
    cameraPosition_ = cameraPosition;
    ++version_;
}

void FrameShaderState::setTime(float t) {
    time_ = {t / 20, t, 2 * t, 3 * t};
    ++version_;
}

void FrameShaderState::setScreenSize(int width, int height) {
    // Sizes below 1 count as 1, which keeps 1 / w finite: 0 by 0 gives (1, 1, 2, 2).
    float w = static_cast<float>(width > 0 ? width : 1), h = static_cast<float>(height > 0 ? height : 1);
    Vec4 params{w, h, 1 + 1 / w, 1 + 1 / h};
    if (params == screenParams_) return;
    screenParams_ = params;
    ++version_;
}

}  // namespace engine
