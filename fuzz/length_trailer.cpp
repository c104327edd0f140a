// A downloaded body is untrusted and arrives in chunks of any size: the bytes up to the expected
// payload length go to the file, at most 6 behind them to the trailer (more overflow), and the
// outcome does not depend on how the body was cut.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/Pieces.h"
#include "shell/res/LengthTrailer.h"

namespace {

struct Outcome {
    std::vector<std::uint8_t> file;
    bool overflow = false;
    int collected = 0;
    std::int32_t declared = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Byte 0: the expected payload length, from -1 (none declared) on; then chunk sizes of 1 to 8
    // and the body.
    const std::int64_t fileBytes = static_cast<std::int64_t>(data[0]) - 1;
    const Pieces pieces(data + 1, size - 1, 8);
    const std::uint8_t* body = pieces.stream();
    const std::size_t length = pieces.length(size - 1);

    auto receive = [&](bool whole) {
        Outcome out;
        LengthTrailer trailer(fileBytes);
        std::size_t at = 0;
        for (std::size_t k = 0; at < length; ++k) {
            const std::size_t n = whole ? length : pieces.piece(k, length - at);
            at += n;
            try {
                const std::size_t payload = trailer.split(body + at - n, n, static_cast<std::int64_t>(at));
                if (payload > n) std::abort();
                out.file.insert(out.file.end(), body + at - n, body + at - n + payload);
            } catch (const LengthTrailer::Overflow&) {
                out.overflow = true;
                break;
            }
        }
        out.collected = trailer.collected();
        out.declared = trailer.declaredLength();
        return out;
    };
    const Outcome once = receive(true);
    const Outcome cut = receive(false);
    if (once.overflow != cut.overflow) std::abort();
    const std::size_t payload =
        fileBytes < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(fileBytes), length);
    const bool overflows = length > payload + LengthTrailer::length;
    if (once.overflow != overflows) std::abort();
    if (overflows) return 0;
    if (once.file != cut.file || once.collected != cut.collected || once.declared != cut.declared)
        std::abort();
    if (once.file.size() != payload || (payload != 0 && std::memcmp(once.file.data(), body, payload) != 0))
        std::abort();
    if (static_cast<std::size_t>(once.collected) != length - payload) std::abort();
    return 0;
}
