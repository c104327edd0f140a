#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/PackageWriter.h"

namespace shelltest {

// The encrypted form of `plain`, written straight from the file layout (marker letter, four
// digits, the stretch behind them XOR-ed with the name and the tail's key bytes), so that the
// reader is checked against an encoder of its own.
inline std::vector<std::uint8_t> encryptForTest(std::vector<std::uint8_t> plain, const std::string& name,
                                                std::uint8_t marker = 'X', const char* digits = "2718") {
    const std::size_t L = plain.size();
    const unsigned K = 8 + plain[L - 21] % 8;
    const unsigned E = 50 + plain[L - 22] % 50;
    std::vector<std::uint8_t> key(name.begin(), name.end());
    for (std::size_t pos = L - 20 - K; pos <= L - 13 - K; ++pos) {
        key.push_back(plain[pos] != 0 ? plain[pos] : static_cast<std::uint8_t>(pos % 256));
    }
    for (std::size_t x = 5; x < 5 + E; ++x) plain[x] ^= key[(x - 5) % key.size()];
    plain[0] = marker;
    for (int i = 0; i < 4; ++i) plain[1 + i] = static_cast<std::uint8_t>(digits[i]);
    return plain;
}

struct ByteAt {
    std::size_t position;
    std::uint8_t value;
};

// A real package with a text entry "hello" and a bytes entry "pad" that grows it to exactly
// `length` bytes; `bytes` are set inside the pad, which ends the file, so that the package stays
// valid. The tail parameters sit at L-22 (P) and L-21 (Q).
inline std::vector<std::uint8_t> packageOfLength(std::size_t length, std::vector<ByteAt> bytes = {}) {
    auto build = [](std::size_t padding, std::size_t padStart, const std::vector<ByteAt>& set) {
        std::vector<std::uint8_t> pad(padding);
        for (std::size_t i = 0; i < padding; ++i) pad[i] = static_cast<std::uint8_t>(i * 7 + 1);
        for (const ByteAt& b : set) pad.at(b.position - padStart) = b.value;
        engine::PackageWriter writer;
        writer.add("hello", engine::EntryKind::Text, std::vector<std::uint8_t>{'h', 'i', '!'});
        writer.add("pad", engine::EntryKind::Bytes, std::move(pad));
        return writer.toBytes();
    };
    const std::size_t bare = build(0, 0, {}).size();
    return build(length - bare, bare, bytes);
}

}  // namespace shelltest
