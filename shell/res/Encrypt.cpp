/*
 * Tells a marked package by its first five bytes and works out from its tail where the key bytes
 * lie and how long the encrypted stretch is. EncryptRes does this on a whole buffer and returns a
 * decrypted copy; EncryptResByPath reads just the head, two tail bytes and the key bytes, and
 * leaves the decrypting to the stream it returns. Both need SetEncryptResKey to have been called
 * before they meet a marked package.
 */
#include "shell/res/Encrypt.h"

#include <cstdio>

#include "engine/assets/PackageFormat.h"
#include "engine/core/Engine.h"
#include "shell/net/ByteArray.h"
#include "shell/res/AssetBundleEncryptStream.h"
#include "shell/res/EncryptedPackage.h"

namespace GameLib::encrypt {

namespace {

constexpr const char* kReadFailed = "读取文件报错";

void logError(const std::string& text) {
    if (auto* engine = engine::Engine::currentOrNull()) {
        engine->log().error(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

}  // namespace

Encrypt::Encrypt()
    : minLength(static_cast<int>(kMinLength)),
      keylength(kKeyLength),
      enlength(kEnLength),
      startEnd(kStartEnd),
      headLen(static_cast<int>(kHeadLen)),
      _plainSignature(engine::packageSignature) {}

void Encrypt::SetEncryptResKey(std::string_view name) {
    socket::ByteArray bytes;
    bytes.writeStringNoLenth(name);
    encryptResName = bytes.getSendBytes();
}

bool Encrypt::CheckNeedEncryptRes(Bytes data) const {
    return hasMarker(data);
}

// K is 8 to 15 and E is 50 to 99. For a length of 1000 with P = 130 and Q = 21, K = 8 + 5 = 13, E
// = 50 + 30 = 80, and the key bytes start at 1000 - 20 - 13 = 967.
std::int64_t Encrypt::readParameters(std::int64_t length, Tail tail) {
    enkeyPos = keylength + tail.q % keylength;
    encryptLength = enlength + tail.p % enlength;
    return length - startEnd - enkeyPos;
}

std::vector<std::uint8_t> Encrypt::keyFrom(Bytes fileBytes, std::int64_t position) const {
    return makeKey(*encryptResName, fileBytes, position);
}

std::vector<std::uint8_t> Encrypt::EncryptRes(std::vector<std::uint8_t> data) {
    if (!CheckNeedEncryptRes(data)) return data;
    if (!encryptResName)
        throw EncryptError("EncryptRes: no decryption name set (call SetEncryptResKey first)");
    const auto length = static_cast<std::int64_t>(data.size());
    const auto tooShort = [&](const std::string& what) {
        return EncryptError("EncryptRes: a marked buffer of " + std::to_string(length) +
                            " bytes is too short for " + what);
    };
    // P lies 22 bytes before the end, so with a shorter buffer its index would be negative.
    if (length < startEnd + 2) throw tooShort("its parameters");
    const std::int64_t keyPos =
        readParameters(length, {data[static_cast<std::size_t>(length - startEnd - 2)],
                                data[static_cast<std::size_t>(length - startEnd - 1)]});
    // A buffer of 30 bytes with Q = 7 gives 30 - 20 - 15 = -5. The upper end needs no test: K is
    // at least 8, so the 8 key bytes end before the last 20 bytes.
    if (keyPos < 0) throw tooShort("its key bytes");
    // transformAt would quietly stop at the end of a shorter buffer, so a cut-off package has to
    // be refused here.
    if (headLen + encryptLength > length) {
        throw tooShort("its encrypted stretch of " + std::to_string(encryptLength) + " bytes");
    }
    std::vector<std::uint8_t> key = keyFrom(
        Bytes(data).subspan(static_cast<std::size_t>(keyPos), static_cast<std::size_t>(keylength)), keyPos);
    std::vector<std::uint8_t> plain = data;
    transformAt(plain.data(), plain.size(), 0,
                Bytes(_plainSignature).first(static_cast<std::size_t>(headLen)), key, encryptLength);
    return plain;
}

std::shared_ptr<engine::FileStream> Encrypt::EncryptResByPath(const std::string& path) {
    try {
        engine::FileStream probe(path, engine::FileMode::Read);
        const std::int64_t length = probe.length();
        std::array<std::uint8_t, kHeadLen> head{};
        // With a minimum of 200 bytes the range checks of EncryptRes are not needed: the key bytes
        // start at 200 - 20 - 15 = 165 or later, and the encrypted stretch ends by 5 + 99 = 104. A
        // shorter file is opened as plain even if it carries the marker.
        const bool marked = length >= minLength && probe.readFully(head.data(), head.size()) == head.size() &&
                            CheckNeedEncryptRes(head);
        if (!marked) {
            probe.close();
            return std::make_shared<engine::FileStream>(path, engine::FileMode::Read);
        }
        // Thrown inside the try block, so here a missing name ends as a log line and a null
        // result, while EncryptRes lets it reach the caller.
        if (!encryptResName) throw EncryptError("no decryption name set (call SetEncryptResKey first)");

        std::array<std::uint8_t, 2> tail{};  // P, then Q
        probe.seek(length - startEnd - 2);
        if (probe.readFully(tail.data(), tail.size()) != tail.size())
            throw engine::IoError("'" + path + "' ended early");
        const std::int64_t keyPos = readParameters(length, {tail[0], tail[1]});
        std::vector<std::uint8_t> fileKey(static_cast<std::size_t>(keylength));
        probe.seek(keyPos);
        if (probe.readFully(fileKey.data(), fileKey.size()) != fileKey.size()) {
            throw engine::IoError("'" + path + "' ended early");
        }
        probe.close();
        return std::make_shared<AssetBundleEncryptStream>(headLen, keyFrom(fileKey, keyPos), encryptLength,
                                                          path, engine::FileStream::defaultBufferSize);
    } catch (const std::exception& e) {
        logError(kReadFailed + std::string(e.what()));
        return nullptr;
    }
}

}  // namespace GameLib::encrypt
