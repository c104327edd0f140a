#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// Thrown by streams when a file cannot be opened, read, written or positioned.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A seekable source of bytes. Positions are absolute byte offsets from the start.
class ReadStream {
public:
    virtual ~ReadStream() = default;

    // Reads up to `count` bytes into buffer[offset ...]; returns the number read, 0 at the end.
    virtual size_t read(uint8_t* buffer, size_t offset, size_t count) = 0;
    // Any position >= 0 is accepted; reading beyond the end delivers nothing.
    virtual void seek(int64_t position) = 0;
    virtual int64_t position() const = 0;
    virtual int64_t length() const = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Reads until `count` bytes arrived or the stream ended; returns the number read.
    size_t readFully(uint8_t* buffer, size_t count) {
        size_t total = 0;
        while (total < count) {
            size_t n = read(buffer, total, count - total);
            if (n == 0) break;
            total += n;
        }
        return total;
    }
};

// A stream over a byte vector that it owns.
class MemoryStream : public ReadStream {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    size_t read(uint8_t* buffer, size_t offset, size_t count) override {
        requireOpen();
        if (position_ >= static_cast<int64_t>(bytes_.size())) return 0;
        size_t start = static_cast<size_t>(position_);
        size_t n = std::min(count, bytes_.size() - start);
        std::copy_n(bytes_.data() + start, n, buffer + offset);
        position_ += static_cast<int64_t>(n);
        return n;
    }
    void seek(int64_t position) override {
        requireOpen();
        if (position < 0) {
            throw IoError("memory stream: cannot seek to negative position " + std::to_string(position));
        }
        position_ = position;
    }
    int64_t position() const override { return position_; }
    int64_t length() const override { return static_cast<int64_t>(bytes_.size()); }
    void close() override {
        open_ = false;
        bytes_ = {};
    }
    bool isOpen() const override { return open_; }

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    void requireOpen() const {
        if (!open_) throw IoError("memory stream: used after close");
    }

    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
    bool open_ = true;
};

}  // namespace engine
