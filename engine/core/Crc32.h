#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// CRC-32 as used by zip and PNG (reflected polynomial 0xEDB88320). Pass the previous result as `crc`
// to continue a running checksum.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

}  // namespace engine
