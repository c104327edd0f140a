#pragma once

namespace engine {

// What draws a frame. The frame loop calls renderFrame(), then runs the GUI
// pass between beginGui() and endGui(), so GUI drawing lands on top.
class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    virtual void renderFrame() = 0;
    virtual void beginGui() {}
    virtual void endGui() {}
};

}  // namespace engine
