#pragma once

#include <memory>
#include <string>

#include "engine/gfx/gl/GlContext.h"
#include "player/PlayerOptions.h"

namespace engine {
class GraphicsDevice;
}

namespace engine::window {
class SdlWindow;
}

namespace player {

// The GL context the player draws with: a window when a display is there and --headless is not
// given, else the headless one. `window` is set to the window, or to null. Throws
// engine::gl::ContextError (one line) when the context cannot be made.
std::unique_ptr<engine::gl::GlContext> openGraphicsContext(const PlayerOptions& options,
                                                           engine::window::SdlWindow*& window);

// What draws and where, for the log: "llvmpipe (…), headless", or "…, in a window" with the GL
// path, whether the frame is drawn straight into the window, and vsync.
std::string describeGraphics(const engine::GraphicsDevice& device, const engine::window::SdlWindow* window);

}  // namespace player
