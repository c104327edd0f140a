-- Writes the seed corpora of the sproto fuzz targets; run by hand when the formats change:
--   LUA_PATH=tests/luamods/sproto/?.lua LUA_CPATH=build/default/lua/luajit/?.so luajit fuzz/sproto_seeds.lua
local core = require "sproto.core"
local schema = require "schema"

local function write(target, name, bytes)
    local f = assert(io.open("fuzz/corpus/" .. target .. "/" .. name, "wb"))
    f:write(bytes)
    f:close()
end

local foo = {
    types = {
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
    },
    protocols = { { name = "get", tag = 1, request = "Item", response = "Foo" }, { name = "ping", tag = 2, confirm = true },
        { name = "put", tag = 3, request = "Pair" } },
}
write("sproto_newproto", "foo", schema.bundle(foo))
write("sproto_newproto", "empty", "\0\0")
write("sproto_newproto", "one", schema.bundle { types = { { name = "P", fields = { { name = "a", tag = 0, type = "integer" } } } },
    protocols = { { name = "foo", tag = 3, request = "P", confirm = true } } })
write("sproto_newproto", "gap", schema.bundle { types = { { name = "G", fields = {
    { name = "a", tag = 0, type = "integer" }, { name = "d", tag = 30000, type = "string" } } } } })

local Foo = core.querytype(core.newproto(schema.bundle(foo)), "Foo")
local values = {
    {},
    { a = 1, b = true, c = "text", d = { 1, -2, 3 }, e = 1.5, f = 2.25, g = "\0\1" },
    { a = -1, d = { 2 ^ 40, 1 }, h = { a = 2, h = { c = "x" } }, i = { 1, 2 }, j = { "a", "" }, n = { true, false } },
    { k = { [5] = { id = 5, label = "five" } }, m = { x = 1, y = 2 }, o = { { a = 1 }, { b = false } } },
    { a = 100000, c = string.rep("z", 40), f = -1.555 },
}
for i, v in ipairs(values) do
    local bytes = core.encode(Foo, v)
    write("sproto_decode", "foo" .. i, bytes)
    write("sproto_unpack", "foo" .. i, core.pack(bytes))
end
write("sproto_unpack", "run", core.pack(string.rep("\138", 30)))
write("sproto_unpack", "long", core.pack(string.rep("\1", 8 * 300)))
