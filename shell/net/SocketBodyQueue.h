#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace GameLib::socket {

// Bodies back to back in one buffer, oldest first. Once warm it allocates nothing per body:
// the receive thread and the main thread would otherwise meet in the allocator for every one.
class SocketBodyQueue {
public:
    void push(std::span<const uint8_t> body) {
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        sizes_.push_back(static_cast<uint32_t>(body.size()));
    }
    size_t size() const { return sizes_.size() - head_; }
    bool empty() const { return size() == 0; }
    // Body bytes held, the taken ones not counted.
    size_t bytes() const { return bytes_.size() - offset_; }
    // Valid until the next push, pop or clear.
    std::span<const uint8_t> front() const { return {bytes_.data() + offset_, sizes_[head_]}; }
    void pop() {
        offset_ += sizes_[head_++];
        if (head_ == sizes_.size()) clear();
    }
    void clear() {
        bytes_.clear();
        sizes_.clear();
        head_ = 0;
        offset_ = 0;
    }
    // Moves every body of `other` behind these; `other` is left empty.
    void take(SocketBodyQueue& other) {
        if (empty()) {
            swap(other);
        } else {
            bytes_.insert(bytes_.end(), other.bytes_.begin() + static_cast<std::ptrdiff_t>(other.offset_),
                          other.bytes_.end());
            sizes_.insert(sizes_.end(), other.sizes_.begin() + static_cast<std::ptrdiff_t>(other.head_),
                          other.sizes_.end());
        }
        other.clear();
    }
    void swap(SocketBodyQueue& other) noexcept {
        bytes_.swap(other.bytes_);
        sizes_.swap(other.sizes_);
        std::swap(head_, other.head_);
        std::swap(offset_, other.offset_);
    }

private:
    std::vector<uint8_t> bytes_;
    std::vector<uint32_t> sizes_;
    size_t head_ = 0;    // index of the oldest body in sizes_
    size_t offset_ = 0;  // its first byte in bytes_
};

}  // namespace GameLib::socket
