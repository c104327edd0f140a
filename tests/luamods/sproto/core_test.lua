-- sproto.core seen from Lua: the wire and zero-packing vectors, schema loading, the value
-- rules and error texts, the depth limit, slots, defaults and a randomised round trip.
-- Runs under a stock luajit or lua5.1 (with the loadable module on LUA_CPATH) and inside
-- the client's own state; prints "N passed, N failed" and fails when any case fails.
local core = require "sproto.core"
local schema = require "schema"
local hex, unhex = schema.hex, schema.unhex

local passed, failed = 0, 0
local function case(name, fn)
    local ok, err = pcall(fn)
    if ok then
        passed = passed + 1
    else
        failed = failed + 1
        print("FAIL " .. name .. ": " .. tostring(err))
    end
end

local function eq(a, b, what)
    if a ~= b then error((what or "value") .. ": expected " .. tostring(b) .. ", got " .. tostring(a), 2) end
end

local function deepeq(a, b, path)
    path = path or "value"
    if type(a) ~= type(b) then error(path .. ": " .. type(a) .. " vs " .. type(b), 0) end
    if type(a) ~= "table" then
        if a ~= b and not (a ~= a and b ~= b) then error(path .. ": " .. tostring(a) .. " vs " .. tostring(b), 0) end
        return
    end
    for k, v in pairs(a) do deepeq(v, b[k], path .. "." .. tostring(k)) end
    for k in pairs(b) do
        if a[k] == nil then error(path .. "." .. tostring(k) .. " missing", 0) end
    end
end

local function raises(fn, text)
    local ok, err = pcall(fn)
    if ok then error("no error, expected: " .. text, 2) end
    if not string.find(tostring(err), text, 1, true) then error("error '" .. tostring(err) .. "' lacks '" .. text .. "'", 2) end
end

local function load(desc)
    return assert(core.newproto(schema.bundle(desc)), "schema loads")
end

-- The schema of the wire examples.
local sp = load {
    types = {
        { name = "Person", fields = {
            { name = "name", tag = 0, type = "string" },
            { name = "age", tag = 1, type = "integer" },
            { name = "marital", tag = 2, type = "boolean" },
            { name = "children", tag = 3, type = "Person", array = true } } },
        { name = "Data", fields = {
            { name = "numbers", tag = 0, type = "integer", array = true },
            { name = "bools", tag = 1, type = "boolean", array = true },
            { name = "number", tag = 2, type = "integer" },
            { name = "bignumber", tag = 3, type = "integer" },
            { name = "double", tag = 4, type = "double" },
            { name = "doubles", tag = 5, type = "double", array = true },
            { name = "fpn", tag = 6, type = "integer(2)" } } },
        { name = "Gap", fields = {
            { name = "a", tag = 0, type = "integer" },
            { name = "b", tag = 2, type = "string" },
            { name = "c", tag = 5, type = "string" },
            { name = "d", tag = 30000, type = "integer" } } },
        { name = "Foo", fields = {
            { name = "a", tag = 0, type = "integer" },
            { name = "b", tag = 1, type = "boolean" },
            { name = "c", tag = 2, type = "string" },
            { name = "d", tag = 3, type = "integer", array = true },
            { name = "e", tag = 4, type = "double" },
            { name = "f", tag = 5, type = "integer(1)" },
            { name = "g", tag = 6, type = "binary" },
            { name = "h", tag = 7, type = "Foo" },
            { name = "i", tag = 8, type = "double", array = true },
            { name = "j", tag = 9, type = "string", array = true },
            { name = "k", tag = 10, type = "Item", array = true, key = "id" },
            { name = "m", tag = 11, type = "Pair", map = true } } },
        { name = "Item", fields = {
            { name = "id", tag = 0, type = "integer" },
            { name = "label", tag = 1, type = "string" } } },
        { name = "Pair", fields = {
            { name = "key", tag = 0, type = "string" },
            { name = "value", tag = 1, type = "integer" } } },
        { name = "Deep", fields = { { name = "next", tag = 0, type = "Deep" } } },
    },
    protocols = {
        { name = "foo", tag = 3, request = "Person", confirm = true },
        { name = "bar", tag = 1, request = "Data", response = "Person" },
        { name = "ping", tag = 7 },
    },
}
local T = {}
for _, name in ipairs { "Person", "Data", "Gap", "Foo", "Item", "Pair", "Deep" } do T[name] = assert(core.querytype(sp, name)) end

case("wire examples encode and decode both ways", function()
    local vectors = {
        { "Person", { name = "Alice", age = 13, marital = false }, "03 00 00 00 1c 00 02 00 05 00 00 00 41 6c 69 63 65" },
        { "Person", { name = "Bob", age = 40, children = { { name = "Alice", age = 13 }, { name = "Carol", age = 5 } } },
          "04 00 00 00 52 00 01 00 00 00 03 00 00 00 42 6f 62 26 00 00 00 0f 00 00 00 02 00 00 00 1c 00 05 00 00 00 41 6c 69 63 65 0f 00 00 00 02 00 00 00 0c 00 05 00 00 00 43 61 72 6f 6c" },
        { "Data", { numbers = { 1, 2, 3, 4, 5 } },
          "01 00 00 00 15 00 00 00 04 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00" },
        { "Data", { numbers = { (1 + 2 ^ 32), 2, 3 } },
          "01 00 00 00 19 00 00 00 08 01 00 00 00 01 00 00 00 02 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00" },
        { "Data", { bools = { false, true, false } }, "02 00 01 00 00 00 03 00 00 00 00 01 00" },
        { "Data", { number = 100000, bignumber = -10000000000 },
          "03 00 03 00 00 00 00 00 04 00 00 00 a0 86 01 00 08 00 00 00 00 1c f4 ab fd ff ff ff" },
        { "Data", { double = 0.01171875, doubles = { 0.01171875, 23, 4 } },
          "03 00 07 00 00 00 00 00 08 00 00 00 00 00 00 00 00 00 88 3f 19 00 00 00 08 00 00 00 00 00 00 88 3f 00 00 00 00 00 00 37 40 00 00 00 00 00 00 10 40" },
        { "Data", { fpn = 1.82 }, "02 00 0b 00 6e 01" },
        { "Gap", { a = 1, b = "x", c = "y", d = 7 },
          "07 00 04 00 01 00 00 00 03 00 00 00 53 ea 10 00 01 00 00 00 78 01 00 00 00 79" },
        { "Data", { numbers = {} }, "01 00 00 00 00 00 00 00" },
    }
    for i, v in ipairs(vectors) do
        local bytes = core.encode(T[v[1]], v[2])
        eq(hex(bytes), v[3], "vector " .. i .. " encodes")
        local back, used = core.decode(T[v[1]], unhex(v[3]))
        deepeq(back, v[2], "vector " .. i)
        eq(used, #bytes, "vector " .. i .. " size")
    end
end)

case("integers: inline, 4 and 8 bytes, conversions and fixed point", function()
    local function number(v) return hex(core.encode(T.Data, { number = v })) end
    eq(number(0), "02 00 03 00 02 00")
    eq(number(0x7ffe), "02 00 03 00 fe ff")
    eq(number(0x7fff), "02 00 03 00 00 00 04 00 00 00 ff 7f 00 00")
    eq(number(-1), "02 00 03 00 00 00 04 00 00 00 ff ff ff ff")
    eq(number(2 ^ 31), "02 00 03 00 00 00 08 00 00 00 00 00 00 80 00 00 00 00")
    eq(number(2 ^ 63), "02 00 03 00 00 00 08 00 00 00 00 00 00 00 00 00 00 80")
    eq(number("12"), number(12))
    eq(number(1.5), number(1))
    eq(number(-1.5), number(-1))
    local function fpn(v) return core.decode(T.Data, core.encode(T.Data, { fpn = v })).fpn end
    eq(fpn(-1.555), -1.56)
    eq(hex(core.encode(T.Data, { fpn = -1.555 })), "02 00 0b 00 00 00 04 00 00 00 64 ff ff ff")
    eq(hex(core.encode(T.Foo, { f = 1.25 })), "02 00 09 00 1c 00")
    -- a reader takes either width; 4 bytes are sign-extended
    eq(core.decode(T.Data, unhex("02 00 03 00 00 00 04 00 00 00 fe ff ff ff")).number, -2)
    eq(core.decode(T.Data, unhex("02 00 03 00 00 00 08 00 00 00 05 00 00 00 00 00 00 00")).number, 5)
    -- an integer array of the size byte alone is empty
    deepeq(core.decode(T.Data, unhex("01 00 00 00 01 00 00 00 04")), { numbers = {} })
end)

case("strings, binary, doubles, nested structs, main index and map", function()
    local value = {
        a = -7, b = true, c = "名字 name", d = { 1, -2, 2 ^ 40 }, e = -0.5, f = 2.5, g = "\0\1\255",
        h = { a = 1, h = { c = "deep" } }, i = { 1.5, -1e300 }, j = { "", "x", "yz" },
        k = { [10] = { id = 10, label = "ten" }, [20] = { id = 20 } },
        m = { one = 1, two = 2, big = 1e15 },
    }
    local bytes = core.encode(T.Foo, value)
    deepeq(core.decode(T.Foo, bytes), value)
    -- a map element is the struct {key, value}
    local one = core.encode(T.Foo, { m = { x = 3 } })
    eq(hex(one), "02 00 15 00 00 00 0f 00 00 00 0b 00 00 00 02 00 00 00 08 00 01 00 00 00 78")
end)

case("__pairs is honoured for main-indexed arrays and maps", function()
    local items = setmetatable({}, { __pairs = function()
        local list = { { id = 1 }, { id = 2 } }
        local i = 0
        return function() i = i + 1; if list[i] then return i, list[i] end end, nil, nil
    end })
    deepeq(core.decode(T.Foo, core.encode(T.Foo, { k = items })).k, { [1] = { id = 1 }, [2] = { id = 2 } })
end)

case("decode: into a given table, trailing bytes, unknown tags, nil type", function()
    local bytes = core.encode(T.Person, { name = "Alice", age = 13 })
    local header = { keep = true }
    local got, used = core.decode(T.Person, bytes .. "trailing", header)
    eq(got, header, "the given table is filled")
    eq(header.keep, true)
    eq(header.name, "Alice")
    eq(used, #bytes)
    -- a newer writer's extra field is skipped
    local newer = load { types = { { name = "Person", fields = {
        { name = "name", tag = 0, type = "string" }, { name = "marital", tag = 2, type = "boolean" },
        { name = "extra", tag = 5, type = "Person" }, { name = "more", tag = 9, type = "string", array = true } } } } }
    local t = core.decode(T.Person, core.encode(core.querytype(newer, "Person"),
        { name = "N", extra = { name = "x" }, marital = true, more = { "a" } }))
    deepeq(t, { name = "N", marital = true })
    core.deleteproto(newer)
    eq(select("#", core.decode(nil, bytes)), 0)
    eq(core.encode(nil, nil), "")
    local _, _, response = core.protocol(sp, "foo")
    eq(core.encode(response, nil), "")
end)

case("decode error on damaged input", function()
    local damaged = {
        { T.Person, "" }, { T.Person, "01" }, { T.Person, "01 00" }, { T.Person, "01 00 00 00" },
        { T.Person, "01 00 00 00 05 00 00 00 41" },                   -- a length past the end
        { T.Data, "02 00 03 00 00 00 02 00 00 00 01 00" },            -- an integer of 2 bytes
        { T.Data, "01 00 00 00 02 00 00 00 03 00" },                  -- integer array, size byte 3
        { T.Data, "01 00 00 00 04 00 00 00 04 01 00 00" },            -- integer array, partial element
        { T.Data, "02 00 07 00 04 00" },                              -- an inline value for a double
        { T.Data, "01 00 02 00" },                                    -- an inline value for an array
        { T.Person, "02 00 03 00 00 00 01 00 00 00 01" },             -- a boolean in the data part
        { T.Deep, "01 00 00 00 03 00 00 00 00 00 ff" },               -- a nested struct shorter than its length
        { T.Person, "01 00 00 00 03 00 00 00 41 42" },                -- a string past the end
    }
    for i, d in ipairs(damaged) do
        raises(function() core.decode(d[1], unhex(d[2])) end, "decode error")
    end
    raises(function() core.decode(T.Person, 42) end, "Need a string or userdata")
end)

case("value rules and error texts", function()
    local errors = {
        { { a = "x" }, "Foo.a[0] is not an integer (Is a string)" },
        { { a = true }, "Foo.a[0] is not an integer (Is a boolean)" },
        { { b = 1 }, "Foo.b[0] is not a boolean (Is a number)" },
        { { c = 1 }, "Foo.c[0] is not a string (Is a number)" },
        { { g = {} }, "Foo.g[0] is not a string (Is a table)" },
        { { d = 1 }, "Foo.d(1) should be a table or an userdata with metamethods (Is a number)" },
        { { d = { 1, "x" } }, "Foo.d[2] is not an integer (Is a string)" },
        -- fixed point and doubles refuse what is not a number rather than writing 0
        { { e = "x" }, "Foo.e[0] is not a number (Is a string)" },
        { { e = true }, "Foo.e[0] is not a number (Is a boolean)" },
        { { f = "x" }, "Foo.f[0] is not a number (Is a string)" },
        { { i = { 1, false } }, "Foo.i[2] is not a number (Is a boolean)" },
        { { h = 5 }, "Foo.h[0] is not a table (Is a number)" },
        { { j = { "a", 2 } }, "Foo.j[2] is not a string (Is a number)" },
        { { h = { a = "y" } }, "Foo.a[0] is not an integer (Is a string)" },
    }
    for _, e in ipairs(errors) do raises(function() core.encode(T.Foo, e[1]) end, e[2]) end
    -- the encoder is usable again after every error
    eq(hex(core.encode(T.Foo, { a = 1 })), "01 00 04 00")
    local function decodes(h) return function() core.decode(T.Foo, unhex(h)) end end
    raises(decodes("02 00 13 00 00 00 0f 00 00 00 0b 00 00 00 02 00 01 00 00 00 01 00 00 00 78"), "Can't find main index (tag=0) in [k]")
    raises(decodes("02 00 15 00 00 00 0a 00 00 00 06 00 00 00 02 00 01 00 04 00"), "Can't find key field in [m]")
    raises(decodes("02 00 15 00 00 00 0d 00 00 00 09 00 00 00 01 00 00 00 01 00 00 00 78"),
        "Can't find value field in [m]")
    raises(function() core.encode("x", {}) end, "Need a sproto_type object")
    raises(function() core.default(nil) end, "Need a sproto_type object")
    raises(function() core.querytype({}, "x") end, "Need a sproto object")
    raises(function() core.protocol(sp, true) end, "Should be number or string")
    raises(function() core.unpack("\255") end, "Invalid unpack stream")
    raises(function() core.unpack("\255\0\1\2") end, "Invalid unpack stream")
    raises(function() core.unpack("\3\1") end, "Invalid unpack stream")
    raises(function() core.encode(T.Foo, { c = string.rep("x", 16777217) }) end, "object is too large (>16777216)")
end)

case("the nesting limit of 64", function()
    local loop = {}
    loop.h = loop
    raises(function() core.encode(T.Foo, loop) end, "The table is too deep")
    local chain = {}
    for _ = 1, 63 do chain = { next = chain } end
    local bytes = core.encode(T.Deep, chain)
    local _ = core.decode(T.Deep, bytes)
    raises(function() core.encode(T.Deep, { next = chain }) end, "The table is too deep")
    -- 65 levels written by hand: each level wraps the previous one
    local level = "00 00"
    local inner = unhex(level)
    for _ = 1, 65 do
        local n = #inner
        inner = unhex("01 00 00 00") .. string.char(n % 256, math.floor(n / 256) % 256, 0, 0) .. inner
    end
    raises(function() core.decode(T.Deep, inner) end, "The table is too deep")
end)

case("zero-packing examples", function()
    local vectors = {
        { "08 00 00 00 03 00 02 00 19 00 00 00 aa 01 00 00", "51 08 03 02 31 19 aa 01" },
        { string.rep("8a ", 30), "ff 03 " .. string.rep("8a ", 30) .. "00 00" },
        { "01 02 03 04 05 06 07 00", "7f 01 02 03 04 05 06 07" },
        { "01 02 03 04 05 06 07 08 01 02 03 04 05 06 00 00", "ff 01 01 02 03 04 05 06 07 08 01 02 03 04 05 06 00 00" },
        { "", "" },
        { "01", "01 01" },
        { "00 00 00 00 00 00 00 00", "00" },
    }
    for i, v in ipairs(vectors) do
        local packed = core.pack(unhex(v[1]))
        eq(hex(packed), (v[2]:gsub(" $", "")), "pack " .. i)
        local plain = unhex(v[1])
        local padded = plain .. string.rep("\0", (8 - #plain % 8) % 8)
        eq(core.unpack(packed), padded, "unpack " .. i)
    end
    -- a run stops at 256 words
    local long = string.rep("\1", 8 * 300)
    local packed = core.pack(long)
    eq(packed:byte(1), 0xff)
    eq(packed:byte(2), 255)
    eq(packed:byte(2 + 2048 + 1), 0xff)
    eq(packed:byte(2 + 2048 + 2), 43)
    eq(core.unpack(packed), long)
end)

case("schemas: what loads and what does not", function()
    eq(type(core.newproto(unhex("00 00"))), "userdata", "an empty schema")
    local bad = {
        "",
        "01 00",
        -- field tags out of order
        schema.bundle { types = { { name = "A", fields = { { name = "x", tag = 2, type = "integer" },
            { name = "y", tag = 1, type = "integer" } } } } },
        -- same tag twice
        schema.bundle { types = { { name = "A", fields = { { name = "x", tag = 1, type = "integer" },
            { name = "y", tag = 1, type = "integer" } } } } },
        -- buildin 4
        unhex("01 00 00 00 26 00 00 00 22 00 00 00 02 00 00 00 00 00 01 00 00 00 50 13 00 00 00 0f 00 00 00 04 00 00 00 0a 00 01 00 02 00 01 00 00 00 61"),
        -- a struct index past the type count
        unhex("01 00 00 00 26 00 00 00 22 00 00 00 02 00 00 00 00 00 01 00 00 00 50 13 00 00 00 0f 00 00 00 04 00 00 00 01 00 04 00 02 00 01 00 00 00 61"),
        -- two types of one name, two protocols of one name
        schema.struct { { 0, { schema.struct { { 0, "A" } }, schema.struct { { 0, "A" } } } } },
        schema.bundle { types = { { name = "A" } }, protocols = { { name = "p", tag = 1 }, { name = "p", tag = 2 } } },
        -- two protocols of one tag
        schema.bundle { types = { { name = "A" } }, protocols = { { name = "p", tag = 1 }, { name = "q", tag = 1 } } },
        -- truncated
        unhex("01 00 00 00 26 00 00 00 22 00 00 00 02 00 00 00 00 00 01 00 00 00 50 13 00 00 00 0f 00 00"),
    }
    for i, b in ipairs(bad) do eq(select("#", core.newproto(b)), 0, "bad schema " .. i) end
    raises(function() core.newproto({}) end, "string expected")
    core.dumpproto(sp)
end)

case("protocols by name and tag", function()
    local tag, req, resp = core.protocol(sp, "foo")
    eq(tag, 3)
    eq(req, T.Person)
    eq(type(resp), "userdata")
    eq(select("#", core.decode(resp, "")), 0)
    local name, req2, resp2 = core.protocol(sp, 1)
    eq(name, "bar")
    eq(req2, T.Data)
    eq(resp2, T.Person)
    local n3, r3, s3 = core.protocol(sp, 7)
    eq(n3, "ping")
    eq(r3, nil)
    eq(s3, nil)
    eq(select("#", core.protocol(sp, "nope")), 0)
    eq(select("#", core.protocol(sp, 4)), 0)
    eq(select("#", core.querytype(sp, "Nope")), 0)
    raises(function() core.default(resp) end, "Need a sproto_type object")
end)

case("global slots", function()
    core.saveproto(sp)
    eq(core.loadproto(), sp)
    core.saveproto(sp, 15)
    eq(core.loadproto(15), sp)
    raises(function() core.saveproto(sp, 16) end, "Invalid global slot index 16")
    raises(function() core.loadproto(-1) end, "Invalid global slot index -1")
    raises(function() core.loadproto(9) end, "nil sproto at index 9")
    local other = load { types = { { name = "X" } } }
    core.saveproto(other, 9)
    eq(core.loadproto(9), other)
    core.deleteproto(other)
    raises(function() core.loadproto(9) end, "nil sproto at index 9")
    raises(function() core.querytype(other, "X") end, "Need a sproto object")
    raises(function() core.deleteproto(other) end, "Need a sproto object")
end)

case("defaults", function()
    deepeq(core.default(T.Foo), {
        a = 0, b = false, c = "", d = { __array = 0 }, e = 0, f = 0, g = "", h = { __type = "Foo" },
        i = { __array = 0 }, j = { __array = "" }, k = { __array = "Item" }, m = { __array = "Pair" } })
end)

case("randomised round trip through encode, pack, unpack and decode", function()
    math.randomseed(20241224)
    local function int()
        local r = math.random(1, 5)
        if r == 1 then return math.random(0, 0x7ffe) end
        if r == 2 then return -math.random(1, 2 ^ 30) * 2 end
        if r == 3 then return (math.random(0, 2 ^ 30) - 2 ^ 29) * 2 ^ 12 end
        if r == 4 then return 0x7fff end
        return math.random(0, 100)
    end
    local function str()
        local t = {}
        for i = 1, math.random(0, 40) do t[i] = string.char(math.random(0, 255)) end
        return table.concat(t)
    end
    local function list(gen)
        local t = {}
        for i = 1, math.random(0, 6) do t[i] = gen() end
        return t
    end
    local function foo(depth)
        local v = {}
        if math.random() < 0.7 then v.a = int() end
        if math.random() < 0.7 then v.b = math.random() < 0.5 end
        if math.random() < 0.7 then v.c = str() end
        if math.random() < 0.7 then v.d = list(int) end
        if math.random() < 0.7 then v.e = (math.random() - 0.5) * 10 ^ math.random(-300, 300) end
        if math.random() < 0.7 then v.f = math.random(-100000, 100000) / 10 end
        if math.random() < 0.7 then v.g = str() end
        if depth < 4 and math.random() < 0.4 then v.h = foo(depth + 1) end
        if math.random() < 0.5 then v.i = list(function() return math.random() * 1e6 end) end
        if math.random() < 0.5 then v.j = list(str) end
        if math.random() < 0.5 then
            v.k = {}
            for _ = 1, math.random(0, 5) do
                local id = int()
                v.k[id] = { id = id, label = str() }
            end
        end
        if math.random() < 0.5 then
            v.m = {}
            for _ = 1, math.random(0, 5) do v.m[str()] = int() end
        end
        return v
    end
    for i = 1, 300 do
        local v = foo(0)
        local bytes = core.encode(T.Foo, v)
        local back, used = core.decode(T.Foo, core.unpack(core.pack(bytes)))
        deepeq(back, v, "round " .. i)
        eq(used, #bytes)
    end
end)

print(string.format("%d passed, %d failed", passed, failed))
if failed > 0 then os.exit(1) end
