/*
 * Decrypts while reading: the base stream fills the caller's buffer, then transformAt works on
 * those bytes in place, guided by their file position. Once a read ends or a seek lands at or
 * behind _headLen + _encryptLength, reads go straight to the base stream.
 */
#include "shell/res/AssetBundleEncryptStream.h"

#include <algorithm>

#include "engine/assets/PackageFormat.h"
#include "shell/res/EncryptedPackage.h"

namespace GameLib::encrypt {

// The head length is held to the signature's size so that the span built in read stays inside the
// array. _keyLen is declared after _keys and so counts the keys already moved in.
AssetBundleEncryptStream::AssetBundleEncryptStream(int headLen, std::vector<std::uint8_t> keys,
                                                   int encryptLength, std::string path,
                                                   std::size_t bufferSize)
    : engine::FileStream(std::move(path), engine::FileMode::Read, bufferSize),
      _headLen(std::clamp(headLen, 0, static_cast<int>(engine::packageSignature.size()))),
      _keys(std::move(keys)),
      _encryptLength(std::max(encryptLength, 0)),
      _plainSignature(engine::packageSignature),
      _keyLen(static_cast<int>(_keys.size())) {}

std::size_t AssetBundleEncryptStream::read(std::uint8_t* buffer, std::size_t offset, std::size_t count) {
    if (behindStretch_) return engine::FileStream::read(buffer, offset, count);
    // Taken before the read moves it on, since the transform needs the position of the first byte.
    const std::int64_t p = position();
    const std::size_t r = engine::FileStream::read(buffer, offset, count);
    transformAt(buffer + offset, r, p, std::span(_plainSignature.data(), static_cast<std::size_t>(_headLen)),
                _keys, _encryptLength);
    behindStretch_ = p + static_cast<std::int64_t>(r) >= _headLen + _encryptLength;
    return r;
}

void AssetBundleEncryptStream::seek(std::int64_t position) {
    behindStretch_ = false;
    engine::FileStream::seek(position);
    behindStretch_ = position >= _headLen + _encryptLength;
}

void AssetBundleEncryptStream::write(const std::uint8_t*, std::size_t, std::size_t) {
    throw engine::IoError("cannot write to '" + path() + "': a decrypting stream is read only");
}

}  // namespace GameLib::encrypt
