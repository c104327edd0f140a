#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace engine {

// Whole-file structure checks run before decoding: a truncated or altered file is refused at once,
// with a message that says where, before any decoder state exists. The JPEG check also holds
// every Huffman table to its 256 symbols. Both throw ImageError with a message that starts with
// the image name.
void checkPngStructure(std::span<const uint8_t> bytes, const std::string& name);
void checkJpegStructure(std::span<const uint8_t> bytes, const std::string& name);

}  // namespace engine
