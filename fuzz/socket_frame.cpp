// Received bytes are untrusted and arrive in any pieces: cut into pieces of any sizes they give
// the same bodies, and the same verdict on a negative length, as when fed at once. Every body
// holds 1 to 32767 bytes and comes from the stream in order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/Pieces.h"
#include "shell/net/SocketFrameReader.h"

namespace {

struct Outcome {
    std::vector<std::vector<std::uint8_t>> bodies;
    bool framed = true;
    std::int16_t badLength = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using GameLib::socket::SocketFrameReader;
    if (size == 0) return 0;
    const Pieces pieces(data, size, 256);
    const std::uint8_t* stream = pieces.stream();
    const std::size_t length = pieces.length(size);

    auto feedIn = [&](bool whole) {
        Outcome out;
        SocketFrameReader reader;
        auto keep = [&](std::span<const std::uint8_t> body) {
            out.bodies.emplace_back(body.begin(), body.end());
        };
        std::size_t at = 0;
        for (std::size_t k = 0; at < length && out.framed; ++k) {
            const std::size_t n = whole ? length : pieces.piece(k, length - at);
            out.framed = reader.feed(stream + at, n, keep);
            at += n;
        }
        out.badLength = reader.badLength();
        return out;
    };
    const Outcome once = feedIn(true);
    const Outcome cut = feedIn(false);
    if (once.framed != cut.framed || once.badLength != cut.badLength) std::abort();
    if (!once.framed && once.badLength >= 0) std::abort();
    if (once.bodies != cut.bodies) std::abort();

    // Each body is the stream's bytes behind its own two length bytes.
    std::size_t at = 0;
    for (const auto& body : once.bodies) {
        if (body.empty() || body.size() > 32767) std::abort();
        for (;;) {  // frames of length 0 carry nothing
            if (at + 2 > length) std::abort();
            const std::size_t n = static_cast<std::size_t>(stream[at] | (stream[at + 1] << 8));
            at += 2;
            if (n != 0) {
                if (n != body.size() || at + n > length || std::memcmp(stream + at, body.data(), n) != 0)
                    std::abort();
                at += n;
                break;
            }
        }
    }
    return 0;
}
