// The whole-file structure checks on their own, whatever the signature says.
#include <cstdint>
#include <span>

#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/ImageStructure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    // Both checks assume the signature has been seen; they start reading past it.
    if (size >= 8) {
        try {
            engine::checkPngStructure(bytes, "fuzz");
        } catch (const engine::ImageError&) {
        }
    }
    if (size >= 2) {
        try {
            engine::checkJpegStructure(bytes, "fuzz");
        } catch (const engine::ImageError&) {
        }
    }
    return 0;
}
