/*
 * Makes the encrypted form of a package in memory, proves that it reads back, and only then puts
 * it on disk. encryptPackage checks the input, derives the key from the name and from bytes near
 * the package's end, and applies the transform to a copy. encryptFile wraps this with file
 * handling: the input is read whole before the output is touched, and the result reaches its final
 * name by a rename.
 */
#include "tools/shellpack/Encrypter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "engine/assets/PackageFormat.h"
#include "engine/assets/PackageReader.h"
#include "engine/core/FileStream.h"
#include "shell/res/Encrypt.h"
#include "shell/res/EncryptedPackage.h"

namespace shellpack {

namespace {

using namespace GameLib::encrypt;

std::vector<std::uint8_t> readAll(const std::string& path) {
    engine::FileStream in(path);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.length()));
    // The buffer was sized from the length seen at opening, so a short read means the file has
    // shrunk since.
    if (in.readFully(bytes.data(), bytes.size()) != bytes.size()) {
        throw std::runtime_error("'" + path + "' changed while it was read");
    }
    return bytes;
}

// Every entry read and checked: an encrypted copy of a damaged package would only fail in the game.
void requireWholePackage(const std::vector<std::uint8_t>& bytes, const std::string& source) {
    engine::PackageReader reader(std::make_shared<engine::MemoryStream>(bytes), source);
    for (const auto& entry : reader.entries()) reader.read(entry);
}

}  // namespace

std::vector<std::uint8_t> encryptPackage(const std::vector<std::uint8_t>& plain, std::string_view name,
                                         const std::string& source) {
    const auto length = static_cast<std::int64_t>(plain.size());
    // Must come before the indexing below, which counts back from the end of the package.
    if (length < kMinLength) {
        throw std::runtime_error("'" + source + "' is " + std::to_string(length) +
                                 " bytes; an encrypted package needs at least " + std::to_string(kMinLength));
    }
    if (hasMarker(plain))
        throw std::runtime_error("'" + source + "' is already encrypted (it starts with a marker)");
    requireWholePackage(plain, source);

    // The game derives the name's bytes this way; using the same code keeps the two in step.
    Encrypt reader;
    reader.SetEncryptResKey(name);
    const std::uint8_t q = plain[static_cast<std::size_t>(length - kStartEnd - 1)];
    const std::uint8_t p = plain[static_cast<std::size_t>(length - kStartEnd - 2)];
    // The remainder puts k between kKeyLength and 2 * kKeyLength - 1. The kKeyLength bytes taken
    // at keyPos therefore end no later than length - kStartEnd. In the same way e lies between
    // kEnLength and 2 * kEnLength - 1.
    const int k = kKeyLength + q % kKeyLength;
    const int e = kEnLength + p % kEnLength;
    const std::int64_t keyPos = length - kStartEnd - k;
    const std::vector<std::uint8_t> key = makeKey(
        *reader.encryptResName,
        std::span(plain).subspan(static_cast<std::size_t>(keyPos), static_cast<std::size_t>(kKeyLength)),
        keyPos);

    // One byte more than the head, for the terminating zero snprintf writes, which the span below
    // leaves out. The number is padded to four digits, so 37 would be written as 0037.
    char head[kHeadLen + 1];
    std::snprintf(head, sizeof head, "%c%04d", kMarkerLetter, e);
    // Works on a copy, because `plain` is needed unchanged for the comparison below.
    std::vector<std::uint8_t> out = plain;
    transformAt(out.data(), out.size(), 0, std::span(reinterpret_cast<const std::uint8_t*>(head), kHeadLen),
                key, e);

    // Runs the result through the same Encrypt object that supplied the name's bytes and compares
    // it with the input. A mismatch throws before encryptFile has created any file.
    if (reader.EncryptRes(out) != plain)
        throw std::logic_error("'" + source + "': the encrypted form does not read back");
    return out;
}

void encryptFile(const std::string& in, const std::string& out, std::string_view name) {
    std::vector<std::uint8_t> bytes = encryptPackage(readAll(in), name, in);
    // Placed beside the target, so the rename stays within one directory and an existing output
    // remains until the new one is complete.
    const std::string temporary = out + ".partial";
    try {
        engine::FileStream file(temporary, engine::FileMode::Create);
        file.write(bytes.data(), 0, bytes.size());
        file.close();
    } catch (...) {
        // Removes the partial file whether creating, writing or closing failed, then passes the
        // original exception on.
        std::remove(temporary.c_str());
        throw;
    }
    if (std::rename(temporary.c_str(), out.c_str()) != 0) {
        // Saved first, since the remove that follows can change errno.
        const int error = errno;
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot move the encrypted package into place at '" + out +
                                 "': " + std::strerror(error));
    }
}

}  // namespace shellpack
