/*
 * Brackets an inner renderer with the device's begin and end calls. A frame runs renderFrame,
 * beginGui, endGui in that order; the first opens the device frame and the last closes it, even
 * when the inner GUI pass throws.
 */
#include "player/DeviceFrame.h"

#include "engine/core/Engine.h"
#include "engine/gfx/GraphicsDevice.h"
#include "player/CpuFrameUpload.h"

namespace player {

DeviceFrame::DeviceFrame(engine::Engine& engine, engine::GraphicsDevice& device, engine::FrameRenderer& inner,
                         CpuFrameUpload* upload)
    : engine_(engine), device_(device), inner_(inner), upload_(upload) {}

void DeviceFrame::renderFrame() {
    device_.setFrameSize(engine_.screen().width(), engine_.screen().height());
    device_.beginFrame();
    inner_.renderFrame();
}

void DeviceFrame::beginGui() { inner_.beginGui(); }

void DeviceFrame::endGui() {
    auto present = [this] {
        // The upload must come before endFrame, which finishes the frame; a null upload skips the
        // copy.
        if (upload_) upload_->copyIntoDeviceFrame();
        device_.endFrame();
    };
    try {
        inner_.endGui();
    } catch (...) {
        present();  // a failed GUI pass still shows its frame: the window keeps going
        throw;
    }
    present();
}

}  // namespace player
