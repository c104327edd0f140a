// Arbitrary bytes unpacked; what unpacks packs and unpacks back to itself, and packing any
// bytes unpacks to them padded to whole words.
#include "fuzz/SprotoLua.h"

static const char* kSetup = R"lua(
local core = require "sproto.core"
function run(bytes)
    local packed = core.pack(bytes)
    local plain = core.unpack(packed)
    assert(plain == bytes .. string.rep("\0", (8 - #bytes % 8) % 8), "PROPERTY: unpack(pack(x)) is x")
    local ok, unpacked = pcall(core.unpack, bytes)
    if not ok then return end
    assert(#unpacked % 8 == 0, "PROPERTY: whole words")
    assert(core.unpack(core.pack(unpacked)) == unpacked, "PROPERTY: unpacked bytes survive a round")
end
)lua";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::runSproto(kSetup, data, size);
    return 0;
}
