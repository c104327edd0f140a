/*
 * Reads the current frame into a new texture of its size, and encodes such a texture when a file
 * is wanted.
 */
#include "engine/gfx/ScreenCapture.h"

#include <stdexcept>

#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/ImageCodec.h"

namespace engine {

TexturePtr ScreenCapture::captureScreenshotAsTexture() {
    GraphicsDevice* device = GraphicsDevice::current();
    if (!device) throw std::logic_error("screen capture needs a graphics device, and there is none");
    auto shot = std::make_shared<Texture>(device->frameWidth(), device->frameHeight(), "Screenshot");
    device->readFrame(*shot);
    return shot;
}

void ScreenCapture::captureScreenshot(const std::string& path) {
    // The temporary pointer lasts until this statement ends, so the texture outlives the write.
    ImageCodec::writePngFile(*captureScreenshotAsTexture(), path);
}

}  // namespace engine
