#pragma once

#include <string>

#include "engine/gfx/Texture.h"

namespace player {

// A frame against a stored picture: equal when every channel of every pixel is within
// `tolerance` (0 to 255) of the reference. The difference picture shows each differing
// pixel in red, brighter the larger the difference, over a dimmed copy of the frame.
struct ImageComparison {
    bool equal = false;
    std::string message;  // what differs, for a report; empty when equal
    int differingPixels = 0;
    int largestDifference = 0;      // over all channels, 0 to 255
    engine::TexturePtr difference;  // null when equal or when the sizes differ
};

ImageComparison compareImages(const engine::Texture& actual, const engine::Texture& reference, int tolerance);

}  // namespace player
