/*
 * Checks the translation from SDL key codes to the engine's own with a table of pairs, each passed
 * through `keyCodeFromSdl`. The failure message names the SDL key, as one loop covers the whole
 * table.
 */
#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include "engine/gfx/window/KeyMap.h"

namespace engine::window {
namespace {

TEST(KeyMap, SdlKeysBecomeTheEnginesCodes) {
    // The mapping is not one to one: the keypad's Enter shares `Return` with the main key. The
    // last four rows hold keys without an engine code, which must come out as `None` and not as
    // some neighbouring code; F13 sits just past the last function key tested, F12.
    const std::pair<SDL_Keycode, KeyCode> cases[] = {
        {SDLK_a, KeyCode::A},
        {SDLK_m, KeyCode::M},
        {SDLK_z, KeyCode::Z},
        {SDLK_0, KeyCode::Alpha0},
        {SDLK_9, KeyCode::Alpha9},
        {SDLK_TAB, KeyCode::Tab},
        {SDLK_BACKQUOTE, KeyCode::BackQuote},
        {SDLK_RETURN, KeyCode::Return},
        {SDLK_KP_ENTER, KeyCode::Return},
        {SDLK_ESCAPE, KeyCode::Escape},
        {SDLK_BACKSPACE, KeyCode::Backspace},
        {SDLK_DELETE, KeyCode::Delete},
        {SDLK_SPACE, KeyCode::Space},
        {SDLK_UP, KeyCode::UpArrow},
        {SDLK_DOWN, KeyCode::DownArrow},
        {SDLK_LEFT, KeyCode::LeftArrow},
        {SDLK_RIGHT, KeyCode::RightArrow},
        {SDLK_LSHIFT, KeyCode::LeftShift},
        {SDLK_RSHIFT, KeyCode::RightShift},
        {SDLK_LCTRL, KeyCode::LeftControl},
        {SDLK_RCTRL, KeyCode::RightControl},
        {SDLK_LALT, KeyCode::LeftAlt},
        {SDLK_RALT, KeyCode::RightAlt},
        {SDLK_F1, KeyCode::F1},
        {SDLK_F12, KeyCode::F12},
        {SDLK_HOME, KeyCode::Home},
        {SDLK_PAGEDOWN, KeyCode::PageDown},
        {SDLK_MINUS, KeyCode::Minus},
        {SDLK_SLASH, KeyCode::Slash},
        {SDLK_CAPSLOCK, KeyCode::None},
        {SDLK_F13, KeyCode::None},
        {SDLK_KP_5, KeyCode::None},
        {SDLK_UNKNOWN, KeyCode::None},
    };
    for (auto [sdl, code] : cases) {
        EXPECT_EQ(keyCodeFromSdl(sdl), code) << SDL_GetKeyName(sdl);
    }
}

}  // namespace
}  // namespace engine::window
