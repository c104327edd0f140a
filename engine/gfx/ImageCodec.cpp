#include "engine/gfx/ImageCodec.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/gfx/ImageStructure.h"

namespace engine {

namespace {

constexpr uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::string decoderReason() {
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unknown decoder error";
}

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

bool ImageCodec::isPng(std::span<const uint8_t> bytes) {
    return bytes.size() >= sizeof pngSignature &&
           std::memcmp(bytes.data(), pngSignature, sizeof pngSignature) == 0;
}

bool ImageCodec::isJpeg(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

TexturePtr ImageCodec::decode(std::span<const uint8_t> bytes, const std::string& name) {
    if (bytes.empty()) throw ImageError(name, "no data");
    if (isPng(bytes)) {
        checkPngStructure(bytes, name);
    } else if (isJpeg(bytes)) {
        checkJpegStructure(bytes, name);
    } else {
        throw ImageError(name, "not a PNG or JPEG file");
    }
    if (bytes.size() > static_cast<size_t>(INT_MAX)) throw ImageError(name, "file is too large");
    int length = static_cast<int>(bytes.size());

    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
        throw ImageError(name, "cannot read image header: " + decoderReason());
    }
    if (width < 1 || height < 1 || width > Texture::maxSize || height > Texture::maxSize ||
        int64_t{width} * height > maxDecodedPixels) {
        throw ImageError(
            name, "image size " + std::to_string(width) + "x" + std::to_string(height) + " is too large");
    }

    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4), stbi_image_free);
    if (!pixels) throw ImageError(name, "cannot decode image: " + decoderReason());

    auto texture = std::make_shared<Texture>(width, height, name);
    std::memcpy(texture->data(), pixels.get(), static_cast<size_t>(width) * height * sizeof(Color32));
    return texture;
}

TexturePtr ImageCodec::readFile(const std::string& path) {
    std::string name = std::filesystem::path(path).stem().string();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ImageError(name, "cannot open '" + path + "': " + std::strerror(errno));
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ImageError(name, "cannot read '" + path + "'");
    return decode(bytes, name);
}

std::vector<uint8_t> ImageCodec::encodePng(const Texture& texture) {
    static_assert(sizeof(Color32) == 4, "pixels are handed to the encoder as packed RGBA");
    std::vector<uint8_t> out;
    int stride = texture.width() * static_cast<int>(sizeof(Color32));
    if (!stbi_write_png_to_func(appendBytes, &out, texture.width(), texture.height(), 4, texture.data(),
                                stride)) {
        throw ImageError(texture.name(), "PNG encoding failed");
    }
    return out;
}

void ImageCodec::writePngFile(const Texture& texture, const std::string& path) {
    std::vector<uint8_t> bytes = encodePng(texture);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw ImageError(texture.name(), "cannot create '" + path + "': " + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw ImageError(texture.name(), "cannot write '" + path + "'");
}

}  // namespace engine
