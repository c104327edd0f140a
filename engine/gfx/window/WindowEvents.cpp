/*
 * Translates SDL events into calls on the engine's input, application, pause state and screen.
 * handle() sorts events by type and passes those of its own window to windowEvent(), which derives
 * one paused state from focus and minimising. Pointer and finger positions are converted to
 * drawable pixels, the unit followSize() also gives the screen. followSize() remembers the last
 * size, so it can be called after every batch of events at little cost.
 */
#include "engine/gfx/window/WindowEvents.h"

#include <SDL2/SDL.h>

#include "engine/core/Engine.h"
#include "engine/gfx/window/KeyMap.h"

namespace engine::window {

namespace {

// SDL numbers buttons left 1, middle 2, right 3; the engine left 0, right 1, middle 2.
int mouseButton(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            // Extra buttons shift down by one: SDL's 4 and 5 become 3 and 4, clear of the three
            // above.
            return sdlButton - 1;
    }
}

// One number per finger across touch devices.
int64_t fingerOf(const SDL_TouchFingerEvent& e) {
    // Finger ids may repeat between devices, so the device id is mixed into the upper half: finger
    // 3 on device 1 gives 0x100000003. The arithmetic is unsigned so that the shift is well
    // defined for any id.
    return static_cast<int64_t>(static_cast<uint64_t>(e.fingerId) ^ (static_cast<uint64_t>(e.touchId) << 32));
}

}  // namespace

WindowEvents::WindowEvents(SDL_Window* window) : window_(window), windowId_(SDL_GetWindowID(window)) {}

// SDL reports the mouse in window units, which differ from pixels on high-density screens: in a
// window 800 units wide with 1600 pixels, x = 100 becomes 200. A zero width returns x unchanged
// instead of dividing by it.
float WindowEvents::toPixelsX(float x) const {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    return w > 0 ? x * static_cast<float>(pw) / static_cast<float>(w) : x;
}

float WindowEvents::toPixelsY(float y) const {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    return h > 0 ? y * static_cast<float>(ph) / static_cast<float>(h) : y;
}

void WindowEvents::handle(const SDL_Event& e, Engine& engine) {
    Input& input = engine.input();
    switch (e.type) {
        case SDL_QUIT:
            engine.application().quit();
            break;
        case SDL_WINDOWEVENT:
            // SDL has one queue for the whole process, so events of other windows are filtered out
            // here.
            if (e.window.windowID == windowId_) windowEvent(e.window.event, engine);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;  // held keys repeat; the key state already says "held"
            KeyCode code = keyCodeFromSdl(e.key.keysym.sym);
            if (code == KeyCode::None) break;
            e.type == SDL_KEYDOWN ? input.pressKey(code) : input.releaseKey(code);
            break;
        }
        case SDL_TEXTINPUT:
            input.typeText(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            // SDL can also report touches as mouse events; skipping those keeps a finger from
            // being counted twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            input.setPointer(
                {toPixelsX(static_cast<float>(e.motion.x)), toPixelsY(static_cast<float>(e.motion.y))});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // The pointer moves before the button changes, so the press or release is registered
            // at the place of the click.
            input.setPointer(
                {toPixelsX(static_cast<float>(e.button.x)), toPixelsY(static_cast<float>(e.button.y))});
            e.type == SDL_MOUSEBUTTONDOWN ? input.pressMouse(mouseButton(e.button.button))
                                          : input.releaseMouse(mouseButton(e.button.button));
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // With a flipped ("natural") wheel SDL reports the opposite sign; this turns it back,
            // so scrolling has one direction for the engine.
            float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            input.scroll({sign * e.wheel.preciseX, sign * e.wheel.preciseY});
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window.
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(window_, &w, &h);
            // Scaled straight to drawable pixels, without toPixelsX(): 0.5 across 1600 pixels is
            // 800.
            Vec2 at{e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h)};
            if (e.type == SDL_FINGERDOWN) {
                input.touchDown(fingerOf(e.tfinger), at);
            } else if (e.type == SDL_FINGERMOTION) {
                input.touchMove(fingerOf(e.tfinger), at);
            } else {
                input.touchUp(fingerOf(e.tfinger), at);
            }
            break;
        }
        default:
            break;
    }
}

void WindowEvents::windowEvent(uint8_t what, Engine& engine) {
    // Either reason alone pauses. The state is taken before the flags change, to be compared with
    // the state after.
    const bool wasPaused = !focused_ || minimised_;
    switch (what) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            minimised_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // Only the minimised flag is cleared; a restored window without focus stays paused.
            minimised_ = false;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            engine.application().quit();
            // Returns rather than breaks, as closing does not affect the paused state.
            return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            followSize(engine);
            return;
        default:
            return;
    }
    const bool paused = !focused_ || minimised_;
    // Only real changes go on: losing focus and then being minimised pauses once, and both must be
    // undone before the engine resumes.
    if (paused == wasPaused) return;
    // Fingers do not survive the window going to the background.
    if (paused) engine.input().cancelTouches();
    engine.setPaused(paused);
}

void WindowEvents::followSize(Engine& engine) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // Empty sizes are ignored, so the screen keeps its last usable resolution. An unchanged size
    // is skipped too, which avoids setting the resolution again after every batch of events.
    if (w <= 0 || h <= 0 || (w == pixelWidth_ && h == pixelHeight_)) return;
    pixelWidth_ = w;
    pixelHeight_ = h;
    engine.screen().setResolution(w, h);
}

}  // namespace engine::window
