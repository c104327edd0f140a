#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/gfx/Texture.h"

namespace engine {

// Raised for image data that cannot be read or written; the message names the image and the fault.
class ImageError : public std::runtime_error {
public:
    ImageError(const std::string& imageName, const std::string& what)
        : std::runtime_error("image '" + imageName + "': " + what) {}
};

// PNG and JPEG to textures and textures to PNG. Decoded images keep the file's row order
// (row 0 = top row), every format is expanded to RGBA8, and 16-bit PNGs are reduced to 8 bits.
//
// Before decoding, the file structure is checked in full (PNG chunk lengths and CRCs up to IEND,
// JPEG segments up to the end-of-image marker), so truncated or altered files are refused rather
// than decoded into partial pictures.
class ImageCodec {
public:
    // Largest decoded image, in pixels; bigger pictures are refused before any allocation.
    static constexpr int64_t maxDecodedPixels = int64_t{8192} * 8192;

    static bool isPng(std::span<const uint8_t> bytes);
    static bool isJpeg(std::span<const uint8_t> bytes);

    // Throws ImageError for data that is not a complete, valid PNG or JPEG file.
    static TexturePtr decode(std::span<const uint8_t> bytes, const std::string& name = {});
    // Reads and decodes a file; the texture is named after the file name without its extension.
    static TexturePtr readFile(const std::string& path);

    static std::vector<uint8_t> encodePng(const Texture& texture);
    // Throws ImageError when the file cannot be written.
    static void writePngFile(const Texture& texture, const std::string& path);
};

}  // namespace engine
