#pragma once

#include <string>

#include "engine/gfx/Texture.h"

namespace engine {

// Copies of the frame of GraphicsDevice::current(), read back from the GPU. Call them at the end
// of a frame, after all drawing, to get what that frame shows. Both throw std::logic_error when
// there is no device.
class ScreenCapture {
public:
    // A new texture that later frames do not change; the caller owns it.
    static TexturePtr captureScreenshotAsTexture();
    // The frame as a PNG file; throws ImageError when the file cannot be written.
    static void captureScreenshot(const std::string& path);
};

}  // namespace engine
