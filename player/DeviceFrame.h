#pragma once

#include "engine/core/FrameRenderer.h"

namespace engine {
class Engine;
class GraphicsDevice;
}  // namespace engine

namespace player {

class CpuFrameUpload;

// Wraps the frame's renderer in the graphics device's frame: the device frame takes the screen's
// size and is bound before anything draws, and once the GUI pass is over the finished frame is
// shown (in the window, when there is one).
class DeviceFrame final : public engine::FrameRenderer {
public:
    DeviceFrame(engine::Engine& engine, engine::GraphicsDevice& device, engine::FrameRenderer& inner,
                CpuFrameUpload* upload);

    void renderFrame() override;
    void beginGui() override;
    void endGui() override;

private:
    engine::Engine& engine_;
    engine::GraphicsDevice& device_;
    engine::FrameRenderer& inner_;
    CpuFrameUpload* upload_;
};

}  // namespace player
