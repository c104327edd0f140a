// Encrypted packages on disk, opened the way the game opens them: the decrypting stream, read in
// pieces of any size and after any seeks, gives exactly the bytes that decrypting the whole file
// in memory gives (a file too short to be marked reads as itself), and never fails to open a
// readable file. Writes one scratch file into the temporary folder (TMPDIR).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shell/res/Encrypt.h"
#include "shell/res/EncryptedPackage.h"

namespace {

namespace fs = std::filesystem;
using GameLib::encrypt::Encrypt;

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path file =
        fs::temp_directory_path() / ("fuzz_decrypt_stream_" + std::to_string(::getpid()));
    if (size == 0) return 0;
    // The first byte says how many of the following bytes steer the reads (the top bit of one
    // seeks first, the rest give the read size); the rest is the file.
    const size_t planLength = std::min<size_t>(data[0] % 16, size - 1);
    const std::vector<uint8_t> plan(data + 1, data + 1 + planLength);
    const std::vector<uint8_t> bytes(data + 1 + planLength, data + size);
    writeFile(file, bytes);

    Encrypt encrypt;
    encrypt.SetEncryptResKey("fuzz");
    std::vector<uint8_t> expected = bytes;
    if (static_cast<int64_t>(bytes.size()) >= GameLib::encrypt::kMinLength)
        expected = encrypt.EncryptRes(bytes);

    std::shared_ptr<engine::FileStream> stream = encrypt.EncryptResByPath(file.string());
    if (!stream || stream->length() != static_cast<int64_t>(expected.size())) __builtin_trap();

    // Steered reads, each checked where it lands.
    std::vector<uint8_t> buffer(256);
    for (size_t k = 0; k < plan.size() * 2; ++k) {
        const uint8_t step = plan[k % plan.size()];
        if (step & 0x80) stream->seek(static_cast<int64_t>((step * 37u) % (expected.size() + 8)));
        const size_t at = static_cast<size_t>(stream->position());
        const size_t n = stream->read(buffer.data(), 0, 1 + (step & 0x7F));
        const size_t left = at < expected.size() ? expected.size() - at : 0;
        if (n > left || (n == 0 && left != 0)) __builtin_trap();
        if (!std::equal(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n),
                        expected.begin() + static_cast<std::ptrdiff_t>(std::min(at, expected.size()))))
            __builtin_trap();
    }
    // Then the whole file from the start.
    stream->seek(0);
    std::vector<uint8_t> whole(expected.size() + 1);
    if (stream->readFully(whole.data(), whole.size()) != expected.size()) __builtin_trap();
    whole.pop_back();
    if (whole != expected) __builtin_trap();
    stream->close();
    return 0;
}
