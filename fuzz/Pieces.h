#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Cuts a fuzz input of at least one byte into a stream and the sizes of the pieces it is fed in:
// the first byte picks how many of the bytes after it give piece sizes (0 to 15); the rest is
// the stream.
class Pieces {
public:
    // `largest`: the largest piece, at most 256.
    Pieces(const std::uint8_t* data, std::size_t size, std::size_t largest)
        : plan_(std::min<std::size_t>(data[0] % 16, size - 1)), sizes_(data + 1), largest_(largest) {}

    const std::uint8_t* stream() const { return sizes_ + plan_; }
    std::size_t length(std::size_t size) const { return size - 1 - plan_; }

    // The size of piece `k`, with `left` bytes still to feed; the whole rest when there is no plan.
    std::size_t piece(std::size_t k, std::size_t left) const {
        if (plan_ == 0) return left;
        return std::min<std::size_t>(1 + sizes_[k % plan_] % largest_, left);
    }

private:
    std::size_t plan_;
    const std::uint8_t* sizes_;
    std::size_t largest_;
};
