#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/FileStream.h"

namespace GameLib::encrypt {

// A read-only file stream over an encrypted package that hands out the plain bytes. A byte's
// transform depends only on its file position, so reads of any size, in any order and after any
// seek agree with decrypting the whole file at once. Reads that start behind the short encrypted
// stretch cost what a plain file stream's do.
class AssetBundleEncryptStream : public engine::FileStream {
public:
    // Throws engine::IoError when the file cannot be opened.
    AssetBundleEncryptStream(int headLen, std::vector<std::uint8_t> keys, int encryptLength, std::string path,
                             std::size_t bufferSize = defaultBufferSize);

    std::size_t read(std::uint8_t* buffer, std::size_t offset, std::size_t count) override;
    void seek(std::int64_t position) override;
    // Refused: the stream is for reading only.
    void write(const std::uint8_t* buffer, std::size_t offset, std::size_t count) override;

    int _headLen;
    std::vector<std::uint8_t> _keys;
    int _encryptLength;
    std::array<std::uint8_t, 5> _plainSignature;
    int _keyLen;

private:
    // Reads only move forward, so once a read ended behind the stretch every read up to the next
    // seek does too and needs neither the position nor a transform.
    bool behindStretch_ = false;
};

}  // namespace GameLib::encrypt
