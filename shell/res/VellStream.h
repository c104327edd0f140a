#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/core/FileStream.h"

namespace GameLib::encrypt {

// A file stream whose bytes on disk are the plain bytes XOR one key byte, both ways.
class VellStream : public engine::FileStream {
public:
    static constexpr std::uint8_t kDefaultKey = 0xA7;
    // The key of streams opened from now on; a stream keeps the key it was opened with. A setting
    // of the process (default kDefaultKey), so a game can match files scrambled by its own tools.
    static std::atomic<std::uint8_t> KEY;

    VellStream(std::string path, engine::FileMode mode, std::size_t bufferSize);
    VellStream(std::string path, engine::FileMode mode);

    std::size_t read(std::uint8_t* buffer, std::size_t offset, std::size_t count) override;
    void write(const std::uint8_t* buffer, std::size_t offset, std::size_t count) override;

    std::uint8_t key() const { return key_; }

private:
    std::uint8_t key_;
};

}  // namespace GameLib::encrypt
