#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Window;

namespace engine::test {

// What the X server shows in the window's client area, row 0 = top, as 0xRRGGBB.
struct WindowPixels {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// Empty when the server cannot give the image (the window is not mapped yet, say).
WindowPixels readWindowPixels(SDL_Window* window);

}  // namespace engine::test
