#pragma once

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"

namespace engine {

// The engine-set shader values that change per camera or per frame rather than per draw: the
// camera's matrices and position, the time and the size of the target drawn into. The frame
// loop and the cameras fill it; every program reads it. One a graphics device: the programs of a
// device keep what they last read by its version. Main thread.
class FrameShaderState {
public:
    // `view` maps world to camera space, `projection` camera to clip space.
    void setCamera(const Matrix4x4& view, const Matrix4x4& projection, Vec3 cameraPosition);
    // Seconds since the game started: _Time = (t/20, t, 2t, 3t).
    void setTime(float seconds);
    // The target's size in pixels: _ScreenParams = (w, h, 1 + 1/w, 1 + 1/h).
    void setScreenSize(int width, int height);

    const Matrix4x4& view() const { return view_; }
    const Matrix4x4& projection() const { return projection_; }
    const Matrix4x4& viewProjection() const { return viewProjection_; }
    Vec4 cameraPosition() const { return {cameraPosition_.x, cameraPosition_.y, cameraPosition_.z, 1}; }
    Vec4 time() const { return time_; }
    Vec4 screenParams() const { return screenParams_; }
    uint64_t version() const { return version_; }

private:
    Matrix4x4 view_ = Matrix4x4::identity();
    Matrix4x4 projection_ = Matrix4x4::identity();
    Matrix4x4 viewProjection_ = Matrix4x4::identity();
    Vec3 cameraPosition_;
    Vec4 time_;
    Vec4 screenParams_{1, 1, 2, 2};
    uint64_t version_ = 1;
};

}  // namespace engine
