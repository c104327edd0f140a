#pragma once

#include <cstdint>

#include "engine/core/KeyCode.h"

namespace engine::window {

// The engine's code for an SDL key symbol (SDL_Keycode), or KeyCode::None for keys the
// engine does not name.
KeyCode keyCodeFromSdl(int32_t sdlKey);

}  // namespace engine::window
