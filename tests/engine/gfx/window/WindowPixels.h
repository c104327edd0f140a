#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace engine::test {

// What the X server shows in the window's client area, row 0 = top, as 0xRRGGBB.
struct WindowPixels {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int x, int y) const {
        return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// Empty when the server cannot give the image (the window is not mapped yet, say).
WindowPixels readWindowPixels(SDL_Window* window);

// The same for the first window titled `title` on $DISPLAY, of this process or another.
WindowPixels readNamedWindowPixels(const std::string& title);
// Asks that window to close, as its close button does. False when there is no such window.
bool closeNamedWindow(const std::string& title);
// Gives that window the keyboard focus, or (with `focused` false) takes it to no window at all,
// as clicking another application does. False when there is no such window.
bool focusNamedWindow(const std::string& title, bool focused);

}  // namespace engine::test
