#pragma once

#include <string>

#include "engine/gfx/Texture.h"

namespace engine {

// Copies of the frame composed by Display::current(). Call them at the end of a frame, after all
// drawing, to get what that frame shows. Both throw std::logic_error when no display is current.
class ScreenCapture {
public:
    // A new texture that later frames do not change; the caller owns it.
    static TexturePtr captureScreenshotAsTexture();
    // The frame as a PNG file; throws ImageError when the file cannot be written.
    static void captureScreenshot(const std::string& path);
};

}  // namespace engine
