/*
 * Picks between a window and a headless context from the options and the environment, and hands
 * both back through one owning context pointer.
 */
#include "player/GraphicsContext.h"

#include <cstdlib>

#include "engine/gfx/window/SdlWindow.h"

namespace player {

bool displayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // A variable set to an empty string counts as unset.
        if (value && *value) return true;
    }
    return false;
}

std::unique_ptr<engine::gl::GlContext> openGraphicsContext(const PlayerOptions& options,
                                                           engine::window::SdlWindow*& window) {
    window = nullptr;
    if (options.headless || !displayAvailable()) return engine::gl::createHeadlessContext();
    auto opened = std::make_unique<engine::window::SdlWindow>(
        engine::window::WindowSettings{"shellplayer", options.width, options.height, true});
    // Non-owning: valid only while the returned context lives.
    window = opened.get();
    return opened;
}

}  // namespace player
