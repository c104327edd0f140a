// Arbitrary bytes decoded as a struct with every kind of field; whatever decodes must encode
// again, and that encoding must decode.
#include "fuzz/SprotoLua.h"

// Sets up one schema whose Foo type mixes scalars, plain and keyed arrays, a map and nested Foo
// values, then hands each input to run. A first decode that raises just ends the run. When it
// succeeds, the encode happens outside pcall, so an encoder error is not swallowed, and the second
// decode must not raise. Only the success of that decode is asserted, not that both tables are
// equal.
static const char* kSetup = R"lua(
local core = require "sproto.core"
local sp = assert(core.newproto(schema.bundle { types = {
    { name = "Foo", fields = {
        { name = "a", tag = 0, type = "integer" }, { name = "b", tag = 1, type = "boolean" },
        { name = "c", tag = 2, type = "string" }, { name = "d", tag = 3, type = "integer", array = true },
        { name = "e", tag = 4, type = "double" }, { name = "f", tag = 5, type = "integer(2)" },
        { name = "g", tag = 6, type = "binary" }, { name = "h", tag = 7, type = "Foo" },
        { name = "i", tag = 8, type = "double", array = true }, { name = "j", tag = 9, type = "string", array = true },
        { name = "k", tag = 10, type = "Item", array = true, key = "id" },
        { name = "m", tag = 11, type = "Pair", map = true }, { name = "n", tag = 12, type = "boolean", array = true },
        { name = "o", tag = 13, type = "Foo", array = true } } },
    { name = "Item", fields = { { name = "id", tag = 0, type = "integer" }, { name = "label", tag = 1, type = "string" } } },
    { name = "Pair", fields = { { name = "key", tag = 0, type = "string" }, { name = "value", tag = 1, type = "integer" } } },
} }))
local Foo = core.querytype(sp, "Foo")
function run(bytes)
    local ok, t = pcall(core.decode, Foo, bytes)
    if not ok then return end
    local again = core.encode(Foo, t)
    local ok2, err = pcall(core.decode, Foo, again)
    assert(ok2, "PROPERTY: our own encoding decodes: " .. tostring(err))
end
)lua";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The setup needs a global schema to exist already, and leaves behind the global run that
    // takes the bytes.
    fuzz::runSproto(kSetup, data, size);
    return 0;
}
