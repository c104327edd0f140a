#include "player/GraphicsContext.h"

#include <cstdlib>

#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/window/SdlWindow.h"

namespace player {

std::unique_ptr<engine::gl::GlContext> openGraphicsContext(const PlayerOptions& options,
                                                           engine::window::SdlWindow*& window) {
    window = nullptr;
    if (options.headless || !engine::window::displayAvailable()) return engine::gl::createHeadlessContext();
    engine::window::WindowSettings settings{"shellplayer", options.width, options.height, true};
    // Off with either clock: the engine paces a real clock to the target frame rate itself, and a
    // manual clock runs frames as fast as they come.
    settings.vsync = false;
    auto opened = std::make_unique<engine::window::SdlWindow>(settings);
    window = opened.get();
    return opened;
}

std::string describeGraphics(const engine::GraphicsDevice& device, const engine::window::SdlWindow* window) {
    if (!window) return device.rendererName() + ", headless";
    int width = 0, height = 0;
    const bool direct = window->windowFramebuffer(width, height);
    return device.rendererName() + ", in a window (" + window->glPath() + ", " +
           (direct ? "the frame drawn straight into the window"
                   : "the frame drawn offscreen and copied onto it") +
           ", vsync " + (window->vsync() ? "on" : "off") + ")";
}

}  // namespace player
