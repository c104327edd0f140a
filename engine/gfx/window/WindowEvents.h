#pragma once

#include <cstdint>

union SDL_Event;
struct SDL_Window;

namespace engine {
class Engine;
}

namespace engine::window {

// Turns the events of one window into the engine's input, screen size, pause and quit.
//
// Keys and mouse buttons become key and button state, the mouse the pointer, fingers the
// touches (the mouse events SDL makes up from fingers are dropped, so a finger is not also
// a click). Losing the focus or being minimised pauses the engine; it resumes once the window
// has the focus again and is not minimised. The close button asks the engine to quit.
class WindowEvents {
public:
    explicit WindowEvents(SDL_Window* window);

    void handle(const SDL_Event& event, Engine& engine);
    // Once per frame after the events: the screen takes the window's size in pixels when
    // that changed.
    void followSize(Engine& engine);

private:
    void windowEvent(uint8_t what, Engine& engine);
    // Window units (mouse coordinates) to the screen's pixels.
    float toPixelsX(float x) const;
    float toPixelsY(float y) const;

    SDL_Window* window_;
    uint32_t windowId_;
    bool focused_ = true;  // a window that never got the focus from the desktop still runs
    bool minimised_ = false;
    int pixelWidth_ = 0, pixelHeight_ = 0;  // size last given to the screen
};

}  // namespace engine::window
