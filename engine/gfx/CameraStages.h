#pragma once

#include "engine/gfx/CameraHooks.h"

namespace engine {

class Camera;

// What a render pipeline adds to every camera's frame in SceneRenderer: it hears the camera
// begin, each stage of its frame (the points hooks run at) and its end. A camera it takes part
// in draws into an image of its own, at the scale beginCamera answers.
class CameraStages {
public:
    virtual ~CameraStages() = default;
    // 0 when the pipeline leaves the camera alone; else the scale of its image (0 to 1].
    virtual float beginCamera(Camera& camera) = 0;
    virtual void runStage(CameraEvent event, CameraFrame& frame) = 0;
    // Always called after a beginCamera that answered more than 0, also when the frame failed.
    virtual void endCamera(Camera& camera) = 0;
};

}  // namespace engine
