#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/gfx/Texture.h"

namespace engine {

// The decoders behind ImageCodec::decode, for bytes whose structure has been checked. Both
// throw ImageError ("cannot read image header: ..." or "cannot decode image: ...") and never
// allocate pixels before ImageCodec::checkDecodedSize has passed.
TexturePtr decodePng(std::span<const uint8_t> bytes, const std::string& name);
TexturePtr decodeJpeg(std::span<const uint8_t> bytes, const std::string& name);
// The encoder behind ImageCodec::encodePng: row by row, so that nothing but the file grows with the
// picture. Throws ImageError.
std::vector<uint8_t> encodePngRows(const Texture& texture);

}  // namespace engine
