#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

// The 6-byte length trailer behind a downloaded payload: bytes 2 to 5 hold the payload length as a
// 32-bit little-endian integer; bytes 0 and 1 are not read. Chunks of the body are fed in as they
// arrive, of any size; each is split into the part that belongs to the file and the part that
// belongs to the trailer, by the count of bytes received against the expected payload length.
class LengthTrailer {
public:
    static constexpr int length = 6;

    // More trailer bytes arrived than the trailer holds.
    struct Overflow : std::runtime_error {
        Overflow()
            : std::runtime_error("more than 6 bytes behind the payload: the length trailer overflows") {}
    };

    // `fileBytes`: the expected payload length (the declared content length minus 6; negative
    // when no length was declared, in which case every byte counts as trailer).
    explicit LengthTrailer(int64_t fileBytes) : fileBytes_(fileBytes) {}

    // A chunk of `n` bytes has arrived, making `received` bytes of the body in all. Returns how
    // many of its leading bytes belong to the file; the rest are kept as trailer bytes. Throws
    // Overflow when they do not fit.
    size_t split(const uint8_t* chunk, size_t n, int64_t received);

    // The trailer's length field read as a signed 32-bit integer.
    int32_t declaredLength() const;
    // The trailer names the expected payload length.
    bool matches() const { return declaredLength() == fileBytes_; }
    int collected() const { return index_; }

private:
    void keep(const uint8_t* bytes, size_t n);

    int64_t fileBytes_;
    std::array<uint8_t, length> bytes_{};
    int index_ = 0;
};
