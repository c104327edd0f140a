#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The encrypted form of an asset package, shared by the reader (Encrypt and its stream) and by the
// tool that writes it. Header-only so that the tool needs no script layer.
//
//   0            the marker letter
//   1..4         four ASCII digits (the writer puts the encrypted length there; readers ignore it)
//   5..5+E-1     the plain bytes XOR key[(x - 5) mod key length]
//   5+E..L-1     the plain bytes
//
// E and the key come from the file's own tail, which is never transformed: the byte at L-22 gives
// E = 50 + (P mod 50), the byte at L-21 gives K = 8 + (Q mod 8), and the 8 bytes from L-20-K are
// the file's part of the key, behind the UTF-8 bytes of the name the game sets.
namespace GameLib::encrypt {

// Not the first letter of the plain signature, so a plain package never reads as marked.
inline constexpr std::uint8_t kMarkerLetter = 'X';
inline constexpr std::size_t kHeadLen = 5;
inline constexpr std::int64_t kMinLength = 200;
inline constexpr int kKeyLength = 8;
inline constexpr int kEnLength = 50;
inline constexpr int kStartEnd = 20;

// A letter and four digits.
inline bool hasMarker(std::span<const std::uint8_t> head, std::uint8_t marker = kMarkerLetter) {
    if (head.size() < kHeadLen || head[0] != marker) return false;
    for (std::size_t i = 1; i < kHeadLen; ++i) {
        if (head[i] < '0' || head[i] > '9') return false;
    }
    return true;
}

// `name` followed by the file's key bytes, each 0 among them replaced by the low 8 bits of its
// own file position (`firstPosition` is the position of fileBytes[0]).
inline std::vector<std::uint8_t> makeKey(std::span<const std::uint8_t> name,
                                         std::span<const std::uint8_t> fileBytes,
                                         std::int64_t firstPosition) {
    std::vector<std::uint8_t> key(name.begin(), name.end());
    key.reserve(name.size() + fileBytes.size());
    for (std::size_t i = 0; i < fileBytes.size(); ++i) {
        std::uint8_t b = fileBytes[i];
        key.push_back(
            b != 0 ? b : static_cast<std::uint8_t>((firstPosition + static_cast<std::int64_t>(i)) & 0xFF));
    }
    return key;
}

// Transforms `count` bytes that lie at file position `position`: the first headLen positions
// become `head`, the next `encryptLength` are XOR-ed with the key, the rest stay. The same call
// encrypts (head = marker and digits) and decrypts (head = the plain signature).
inline void transformAt(std::uint8_t* bytes, std::size_t count, std::int64_t position,
                        std::span<const std::uint8_t> head, std::span<const std::uint8_t> key,
                        std::int64_t encryptLength) {
    const auto headLen = static_cast<std::int64_t>(head.size());
    const std::int64_t end = headLen + encryptLength;
    if (position >= end || count == 0) return;
    const std::int64_t stop = std::min<std::int64_t>(end, position + static_cast<std::int64_t>(count));
    const auto keyLen = static_cast<std::int64_t>(key.size());
    for (std::int64_t x = position; x < stop; ++x) {
        std::uint8_t& b = bytes[x - position];
        if (x < headLen) {
            b = head[static_cast<std::size_t>(x)];
        } else if (keyLen > 0) {
            b ^= key[static_cast<std::size_t>((x - headLen) % keyLen)];
        }
    }
}

}  // namespace GameLib::encrypt
