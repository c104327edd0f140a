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
// Image bytes come from packages and downloads, so they are treated as hostile: the file
// structure is checked in full first (PNG chunk lengths and CRCs up to IEND, JPEG segments and
// Huffman tables up to the end-of-image marker), the size the header claims is held against a
// memory budget before any pixel is allocated, and a JPEG the decoder finds corrupt is refused
// rather than decoded into a partial picture.
class ImageCodec {
public:
    // Most memory one decoded picture may take (RGBA8); bigger headers are refused before any
    // allocation.
    static constexpr uint64_t maxDecodedBytes = uint64_t{256} << 20;
    static constexpr int64_t maxDecodedPixels = int64_t{maxDecodedBytes / 4};
    // Progressive JPEGs re-read every coefficient once per scan; more scans than this are refused.
    static constexpr int maxJpegScans = 500;

    // Throws ImageError ("... is too large") unless a width x height picture fits Texture's
    // limits and the memory budget. Overflow-safe for any 32-bit header values.
    static void checkDecodedSize(uint64_t width, uint64_t height, const std::string& name);

    static bool isPng(std::span<const uint8_t> bytes);
    static bool isJpeg(std::span<const uint8_t> bytes);

    // Throws ImageError for data that is not a complete, valid PNG or JPEG file. The texture does not
    // keep its pixels once uploaded (see Texture::keepsPixels).
    static TexturePtr decode(std::span<const uint8_t> bytes, const std::string& name = {});
    // Reads and decodes a file; the texture is named after the file name without its extension.
    static TexturePtr readFile(const std::string& path);

    static std::vector<uint8_t> encodePng(const Texture& texture);
    // Throws ImageError when the file cannot be written.
    static void writePngFile(const Texture& texture, const std::string& path);
};

}  // namespace engine
