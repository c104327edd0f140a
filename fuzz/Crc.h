#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Crc32.h"

namespace fuzz {

// Rewrites every PNG chunk CRC after a mutation, so that inputs reach the decoder instead of
// stopping at the checksum. Leaves anything that is not a PNG alone.
inline void fixPngCrcs(std::vector<uint8_t>& png) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || !std::equal(signature, signature + 8, png.begin())) return;
    size_t pos = 8;
    while (png.size() - pos >= 12) {
        uint32_t length = (uint32_t{png[pos]} << 24) | (uint32_t{png[pos + 1]} << 16) |
                          (uint32_t{png[pos + 2]} << 8) | png[pos + 3];
        if (png.size() - pos - 12 < length) return;
        uint32_t crc = engine::crc32(png.data() + pos + 4, 4 + size_t{length});
        for (int i = 0; i < 4; ++i) png[pos + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        pos += 12 + size_t{length};
    }
}

}  // namespace fuzz
