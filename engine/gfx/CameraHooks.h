#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Matrix4x4.h"
#include "engine/gfx/GraphicsDevice.h"

namespace engine {

class Camera;
class Log;
class RenderTexture;
struct VisibleRenderer;

// Points of a camera's frame where hooks run, in the order the frame reaches them.
enum class CameraEvent {
    BeforeRendering,    // the target is bound and cleared; nothing drawn yet
    AfterDepthTexture,  // the depth texture, when the camera makes one, is published
    AfterOpaque,
    AfterTransparent,  // the scene is drawn; image effects come next
    AfterRendering,    // the camera's image is in its target
};

// What a hook sees of the camera's frame.
struct CameraFrame {
    Camera& camera;
    // The camera's image while it is drawn: a temporary of the viewport's size that hooks may
    // read and write (copy it out through a material, copy the result back). After the image
    // effects it holds the final image; the frame then copies it into the camera's target.
    std::shared_ptr<RenderTexture> color;
    std::shared_ptr<RenderTexture> depthTexture;  // the published depth texture, or null
    PixelRect viewport;                           // where the image lands in the camera's target
    Matrix4x4 view;
    Matrix4x4 projection;
    const std::vector<const VisibleRenderer*>* seen = nullptr;  // the renderers the camera sees
};

// A camera's hooks: callbacks that the render pipeline and effects attach to points of every
// frame of that camera. Hooks of one event run in the order they were added; a hook may add or
// remove hooks (the change counts from the next event).
class CameraHooks {
public:
    using Hook = std::function<void(CameraFrame&)>;
    using Id = uint64_t;

    Id add(CameraEvent event, Hook hook);
    void remove(Id id);
    void clear();
    bool empty() const { return live_ == 0; }
    size_t count(CameraEvent event) const;

    // Runs the hooks of `event`, each through the engine's guard: one that throws is reported
    // in `log` and the others still run.
    void run(CameraEvent event, CameraFrame& frame, Log& log);

private:
    struct Entry {
        Id id;
        CameraEvent event;
        std::shared_ptr<Hook> hook;  // null once removed; shared so that a run keeps it alive
    };
    std::vector<Entry> entries_;
    size_t live_ = 0;
    int running_ = 0;
    Id nextId_ = 1;
};

}  // namespace engine
