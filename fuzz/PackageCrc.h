#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/assets/PackageFormat.h"
#include "engine/core/Crc32.h"
#include "fuzz/Crc.h"

namespace fuzz {

namespace detail {

inline uint64_t getLe(const std::vector<uint8_t>& b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint64_t{b[at + i]} << (8 * i);
    return v;
}

inline void putLe(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace detail

// Rewrites an asset package's table and entry checksums (and the PNG chunks inside its entries),
// so that mutations reach the readers behind them. Leaves what has no package header alone.
inline void fixPackageCrcs(std::vector<uint8_t>& b) {
    using detail::getLe;
    using detail::putLe;
    constexpr size_t header = engine::packageHeaderSize;
    if (b.size() < header) return;
    uint64_t tocSize = getLe(b, 16, 4);
    if (tocSize > b.size() - header) return;
    size_t at = header, end = header + tocSize;
    while (end - at >= engine::packageTocRecordFixedSize) {
        size_t name = getLe(b, at, 2);
        if (end - at < engine::packageTocRecordFixedSize + name) break;
        size_t record = at + 2 + name;  // kind, offset, size, crc
        uint64_t offset = getLe(b, record + 1, 8), size = getLe(b, record + 9, 8);
        if (offset <= b.size() && size <= b.size() - offset) {
            std::vector<uint8_t> entry(b.begin() + offset, b.begin() + offset + size);
            fixPngCrcs(entry);
            std::copy(entry.begin(), entry.end(), b.begin() + offset);
            putLe(b, record + 17, engine::crc32(b.data() + offset, size));
        }
        at = record + 21;
    }
    uint32_t crc = engine::crc32(b.data() + 8, 12);
    putLe(b, 20, engine::crc32(b.data() + header, tocSize, crc));
}

}  // namespace fuzz
