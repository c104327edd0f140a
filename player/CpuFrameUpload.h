#pragma once

namespace engine {
class Display;
class GraphicsDevice;
}  // namespace engine

namespace player {

// TEMPORARY, until the UI draws through the graphics device: the frame the CPU painter composed
// in the Display is copied into the device's frame, so that the window shows the game. Goes
// once nothing paints into the Display any more.
class CpuFrameUpload {
public:
    CpuFrameUpload(engine::GraphicsDevice& device, engine::Display& display);
    ~CpuFrameUpload();
    CpuFrameUpload(const CpuFrameUpload&) = delete;
    CpuFrameUpload& operator=(const CpuFrameUpload&) = delete;

    // The Display's frame over the whole device frame (scaled if their sizes differ).
    void copyIntoDeviceFrame();

private:
    engine::GraphicsDevice& device_;
    engine::Display& display_;
    unsigned framebuffer_ = 0;  // reads the uploaded frame
};

}  // namespace player
