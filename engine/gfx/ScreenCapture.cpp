#include "engine/gfx/ScreenCapture.h"

#include <stdexcept>

#include "engine/gfx/Display.h"
#include "engine/gfx/ImageCodec.h"

namespace engine {

namespace {

const Texture& currentFrame() {
    Display* display = Display::current();
    if (!display) throw std::logic_error("screen capture needs a display, and none is current");
    return display->frame();
}

}  // namespace

TexturePtr ScreenCapture::captureScreenshotAsTexture() {
    const Texture& frame = currentFrame();
    return std::make_shared<Texture>(frame.width(), frame.height(), frame.pixels(), "Screenshot");
}

void ScreenCapture::captureScreenshot(const std::string& path) {
    ImageCodec::writePngFile(currentFrame(), path);
}

}  // namespace engine
