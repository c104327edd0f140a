// PNG and JPEG decoding as packages and downloads reach it: structure checks, then libpng or
// libjpeg-turbo, then the texture. Anything but a texture or an ImageError is a finding.
#include <cstdint>
#include <vector>

#include "engine/gfx/ImageCodec.h"
#include "fuzz/Crc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    fuzz::fixPngCrcs(bytes);
    try {
        engine::TexturePtr texture = engine::ImageCodec::decode(bytes, "fuzz");
        if (texture->width() < 1 || texture->height() < 1) __builtin_trap();
    } catch (const engine::ImageError&) {
    }
    return 0;
}
