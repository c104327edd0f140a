// Arbitrary bytes as a schema bundle; a schema that loads is used for every protocol found.
#include "fuzz/SprotoLua.h"

// Loads the input as a schema and, for tags 0 to 16, asserts that a protocol's name leads back to
// its tag. An empty table must encode and decode for its types, while doubled bytes may fail. The
// "or false" lets ipairs get past a nil request.
static const char* kSetup = R"lua(
local core = require "sproto.core"
function run(bytes)
    local sp = core.newproto(bytes)
    if not sp then return end
    for tag = 0, 16 do
        local name, request, response = core.protocol(sp, tag)
        if name then
            assert(core.protocol(sp, name) == tag, "PROPERTY: protocol by name and tag")
            for _, st in ipairs { request or false, response or false } do
                if st then
                    core.default(st)
                    local bytes = core.encode(st, {})
                    core.decode(st, bytes)
                    pcall(core.decode, st, bytes .. bytes)
                end
            end
        end
    end
    core.deleteproto(sp)
end
)lua";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::runSproto(kSetup, data, size);
    return 0;
}
