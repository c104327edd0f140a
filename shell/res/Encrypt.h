#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FileStream.h"

namespace GameLib::encrypt {

// A marked buffer that cannot be decrypted: no name set, or too short for its own parameters.
class EncryptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Recognises encrypted packages and opens them: a whole buffer decrypted in memory, or a file
// through a decrypting stream. Unmarked files pass through unchanged. One instance serves one
// thread at a time: every marked file examined leaves its parameters in the fields.
class Encrypt {
public:
    using Bytes = std::span<const std::uint8_t>;

    Encrypt();

    void SetEncryptResKey(std::string_view name);
    bool CheckNeedEncryptRes(Bytes data) const;
    // The decrypted copy, or `data` itself (moved through) when it is not marked. Throws
    // EncryptError for a marked buffer without a name set or too short for its parameters.
    std::vector<std::uint8_t> EncryptRes(std::vector<std::uint8_t> data);
    // A plain file stream, a decrypting one, or null after logging why the file cannot be opened.
    std::shared_ptr<engine::FileStream> EncryptResByPath(const std::string& path);

    std::optional<std::vector<std::uint8_t>> encryptResName;
    int minLength;
    int keylength;
    int enlength;
    int startEnd;
    int enkeyPos = 0;
    int encryptLength = 0;
    int headLen;
    std::array<std::uint8_t, 5> _plainSignature;

private:
    struct Tail {
        std::uint8_t p;  // at L - startEnd - 2
        std::uint8_t q;  // at L - startEnd - 1
    };
    // Stores K and E from the tail; returns the position of the file's key bytes.
    std::int64_t readParameters(std::int64_t length, Tail tail);
    std::vector<std::uint8_t> keyFrom(Bytes fileBytes, std::int64_t position) const;
};

}  // namespace GameLib::encrypt
