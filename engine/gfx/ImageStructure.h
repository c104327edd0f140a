#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace engine {

// Whole-file structure checks run before decoding. The decoder on its own accepts some damaged
// files (it skips PNG CRCs and pads a cut JPEG scan with grey), so these refuse them first.
// Both throw ImageError with a message that starts with the image name.
void checkPngStructure(std::span<const uint8_t> bytes, const std::string& name);
void checkJpegStructure(std::span<const uint8_t> bytes, const std::string& name);

}  // namespace engine
