/*
 * Turns PNG or JPEG bytes into a texture, and a texture into PNG bytes, in memory or by way of a
 * file. The format is chosen from the leading bytes, so a file's extension plays no part. Decoding
 * runs the structure check of the format before its decoder, which expects bytes that have passed
 * it. The file functions add only input and output around the in-memory ones, and problems found
 * here are reported as ImageError with the image's name.
 */
#include "engine/gfx/ImageCodec.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/gfx/ImageDecoders.h"
#include "engine/gfx/ImageStructure.h"

namespace engine {

namespace {

constexpr uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

bool ImageCodec::isPng(std::span<const uint8_t> bytes) {
    return bytes.size() >= sizeof pngSignature &&
           std::memcmp(bytes.data(), pngSignature, sizeof pngSignature) == 0;
}

// The third byte starts the marker after start-of-image. checkJpegStructure begins at that byte
// and expects the same 0xFF there.
bool ImageCodec::isJpeg(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// By area the limit is 256 MiB / 4 bytes = 67,108,864 pixels: 8192 x 8192 meets it exactly, one
// more column exceeds it. Texture::maxSize bounds each side as well.
void ImageCodec::checkDecodedSize(uint64_t width, uint64_t height, const std::string& name) {
    if (width < 1 || height < 1) {
        throw ImageError(
            name, "image size " + std::to_string(width) + "x" + std::to_string(height) + " has no pixels");
    }
    // Each side is bounded before the product is formed, so nothing can overflow.
    bool fits = width <= uint64_t{Texture::maxSize} && height <= uint64_t{Texture::maxSize} &&
                width * height <= maxDecodedBytes / sizeof(Color32);
    if (!fits) {
        throw ImageError(name, "image size " + std::to_string(width) + "x" + std::to_string(height) +
                                   " is too large (at most " + std::to_string(Texture::maxSize) +
                                   " a side and " + std::to_string(maxDecodedBytes >> 20) + " MiB)");
    }
}

TexturePtr ImageCodec::decode(std::span<const uint8_t> bytes, const std::string& name) {
    if (bytes.empty()) throw ImageError(name, "no data");
    TexturePtr texture;
    if (isPng(bytes)) {
        checkPngStructure(bytes, name);
        texture = decodePng(bytes, name);
    } else if (isJpeg(bytes)) {
        checkJpegStructure(bytes, name);
        texture = decodeJpeg(bytes, name);
    } else {
        throw ImageError(name, "not a PNG or JPEG file");
    }
    // A loaded picture is drawn, seldom read: the GPU copy is enough until someone reads it.
    texture->setKeepsPixels(false);
    return texture;
}

TexturePtr ImageCodec::readFile(const std::string& path) {
    std::string name = std::filesystem::path(path).stem().string();
    std::error_code error;
    auto status = std::filesystem::status(path, error);
    // A missing path, or one whose status cannot be read, falls through to the open below, whose
    // error message gives the system's reason.
    if (status.type() == std::filesystem::file_type::regular) {
        // No picture within the budget needs a bigger file.
        uintmax_t size = std::filesystem::file_size(path, error);
        if (!error && size > maxDecodedBytes) {
            throw ImageError(name, "'" + path + "' is too large (" + std::to_string(size) + " bytes)");
        }
    } else if (status.type() != std::filesystem::file_type::not_found && !error) {
        throw ImageError(name, "'" + path + "' is not a regular file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ImageError(name, "cannot open '" + path + "': " + std::strerror(errno));
    // An empty file gives an empty vector, which decode() refuses as "no data".
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ImageError(name, "cannot read '" + path + "'");
    return decode(bytes, name);
}

std::vector<uint8_t> ImageCodec::encodePng(const Texture& texture) {
    return encodePngRows(texture);
}

void ImageCodec::writePngFile(const Texture& texture, const std::string& path) {
    // Encoding comes before the open, which truncates: if it throws, an existing file keeps its
    // contents.
    std::vector<uint8_t> bytes = encodePng(texture);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw ImageError(texture.name(), "cannot create '" + path + "': " + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered and sets the stream's fail state if that fails, so
    // the one test below covers both the write and the flush.
    out.close();
    if (!out) throw ImageError(texture.name(), "cannot write '" + path + "'");
}

}  // namespace engine
