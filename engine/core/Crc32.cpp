/*
 * Computes CRC-32 one byte at a time through a 256-entry table built at compile time.
 */
#include "engine/core/Crc32.h"

#include <array>

namespace engine {

namespace {

constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr auto table = makeTable();

}  // namespace

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc) {
    // Undoes the final inversion of the previous call, so data fed in pieces gives the same
    // result.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace engine
