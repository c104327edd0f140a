#pragma once

#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Object.h"

namespace engine {

class Camera;
class Renderer;
class World;

// One renderer as the cameras of a frame see it: taken once per frame, shared by all cameras.
struct VisibleRenderer {
    Renderer* renderer = nullptr;
    Matrix4x4 localToWorld = Matrix4x4::identity();
    Bounds bounds;  // in the world
    int layer = 0;
    bool drawable = true;  // has something to draw: nothing to draw is never seen
};

// Frustum and layer culling for the cameras of one frame, and the visibility bookkeeping that
// tells behaviours when their renderer comes into or goes out of every camera's view.
//
//   culling.beginFrame(world);
//   for each camera: culling.cull(camera, seen);   // draw `seen`
//   culling.endFrame(world);                       // onBecameVisible / onBecameInvisible
//
// A renderer counts as seen when one camera of the frame has it in its frustum and its layer in
// the camera's culling mask. The vectors are reused from frame to frame. Whoever drives it holds a
// World::CallScope from beginFrame to endFrame, so that renderers destroyed meanwhile keep their
// memory while the frame still lists them.
class SceneCulling {
public:
    // Without `trackVisibility` the culls leave the renderers' visibility alone (a camera drawn
    // on its own, outside the frame).
    void beginFrame(const World& world, bool trackVisibility = true);
    // Appends to `out` (cleared first) the renderers `camera` sees, in registration order.
    void cull(const Camera& camera, std::vector<const VisibleRenderer*>& out);
    void cull(const Matrix4x4& worldToClip, int cullingMask, std::vector<const VisibleRenderer*>& out);
    // Sends the calls for renderers whose visibility changed since the last frame.
    void endFrame(World& world);

    const std::vector<VisibleRenderer>& renderers() const { return renderers_; }

private:
    std::vector<VisibleRenderer> renderers_;
    bool tracking_ = true;
    std::vector<Ref<Renderer>> changed_;
};

}  // namespace engine
