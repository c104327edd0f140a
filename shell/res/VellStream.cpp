/*
 * Scrambles a file by XORing each byte with one key byte. XOR undoes itself, so reading and
 * writing apply the same operation: with key 0xA7, 0x41 is stored as 0xE6 and reads back as 0x41.
 */
#include "shell/res/VellStream.h"

#include <algorithm>
#include <array>

namespace GameLib::encrypt {

std::atomic<std::uint8_t> VellStream::KEY{VellStream::kDefaultKey};

// The key is loaded once here, so changing KEY later cannot garble a stream halfway through.
VellStream::VellStream(std::string path, engine::FileMode mode, std::size_t bufferSize)
    : engine::FileStream(std::move(path), mode, bufferSize), key_(KEY.load()) {}

VellStream::VellStream(std::string path, engine::FileMode mode)
    : VellStream(std::move(path), mode, defaultBufferSize) {}

std::size_t VellStream::read(std::uint8_t* buffer, std::size_t offset, std::size_t count) {
    const std::size_t r = engine::FileStream::read(buffer, offset, count);
    // Only the r bytes actually read are changed; after a short read the rest of the buffer stays
    // untouched.
    for (std::size_t i = 0; i < r; ++i) buffer[offset + i] ^= key_;
    return r;
}

void VellStream::write(const std::uint8_t* buffer, std::size_t offset, std::size_t count) {
    // The caller's bytes stay as given: scramble a copy, a chunk at a time.
    if (count == 0) return engine::FileStream::write(buffer, offset, 0);
    std::array<std::uint8_t, 4096> chunk;
    for (std::size_t done = 0; done < count;) {
        // For example, 10000 bytes go out as 4096, 4096 and 1808.
        const std::size_t n = std::min(chunk.size(), count - done);
        for (std::size_t i = 0; i < n; ++i) chunk[i] = buffer[offset + done + i] ^ key_;
        engine::FileStream::write(chunk.data(), 0, n);
        done += n;
    }
}

}  // namespace GameLib::encrypt
