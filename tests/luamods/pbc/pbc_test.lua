-- protobuf.c seen from Lua: byte examples, protoc and the python runtime as oracles both
-- ways, a randomised round trip, error texts, and the sound handling of wire forms.
--   lua pbc_test.lua CPATH_DIR|- WRAPPER_DIR PROTO_DIR WORK_DIR PYORACLE
local cdir, wrapperDir, protoDir, work, oracle = arg[1], arg[2], arg[3], arg[4], arg[5]
if cdir ~= "-" then package.cpath = cdir .. "/?.so;" .. package.cpath end
package.path = wrapperDir .. "/?.lua;" .. package.path

local failures = 0
local function check(ok, what)
    if not ok then
        failures = failures + 1
        io.stderr:write("FAIL: ", what, "\n")
    end
end

local function hex(s)
    return (s:gsub(".", function(ch) return string.format("%02x ", ch:byte()) end):gsub(" $", ""))
end
local function unhex(h) return (h:gsub("%s", ""):gsub("..", function(b) return string.char(tonumber(b, 16)) end)) end

local function readFile(path)
    local f = assert(io.open(path, "rb"))
    local s = f:read("*a")
    f:close()
    return s
end
local function writeFile(path, s)
    local f = assert(io.open(path, "wb"))
    f:write(s)
    f:close()
end
-- Runs a shell command with input on stdin; returns stdout and whether it succeeded.
local function run(cmd, input)
    writeFile(work .. "/in.bin", input or "")
    local rc = os.execute(cmd .. " < " .. work .. "/in.bin > " .. work .. "/out.bin 2> " .. work .. "/err.txt")
    return readFile(work .. "/out.bin"), rc == 0 or rc == true, readFile(work .. "/err.txt")
end

-- Descriptor sets from protoc.
local protoc = "protoc -I " .. protoDir .. " "
assert(run(protoc .. "-o " .. work .. "/test.pb " .. protoDir .. "/test.proto") ~= nil)
assert(os.execute(protoc .. "-o " .. work .. "/test.pb " .. protoDir .. "/test.proto") ~= 1)
os.execute(protoc .. "-o " .. work .. "/ab.pb " .. protoDir .. "/addressbook.proto")
os.execute(protoc .. "-o " .. work .. "/uses.pb " .. protoDir .. "/uses_addressbook.proto")
os.execute(protoc .. "--include_imports -o " .. work .. "/uses_all.pb " .. protoDir .. "/uses_addressbook.proto")

local protobuf = require "protobuf"
local c = require "protobuf.c"
check(type(_G.protobuf) == "table" and _G.protobuf.c == c, "protobuf.c registers the global protobuf.c")
protobuf.register(readFile(work .. "/test.pb"))
protobuf.register(readFile(work .. "/ab.pb"))

local function protocDecode(typename, bytes)
    return run(protoc .. "--decode=" .. typename .. " " .. protoDir .. "/test.proto", bytes)
end
local function protocEncode(typename, text)
    return run(protoc .. "--encode=" .. typename .. " " .. protoDir .. "/test.proto", text)
end
local function py(typename, way, input)
    return run("/usr/bin/python3 " .. oracle .. " " .. work .. "/test.pb " .. typename .. " " .. way, input)
end

-- Deep comparison of decoded values against expected plain tables.
local function same(a, b, path, out)
    if type(b) == "table" then
        if type(a) ~= "table" then
            out[#out + 1] = path .. ": table expected, got " .. tostring(a)
            return
        end
        for k, v in pairs(b) do same(a[k], v, path .. "." .. tostring(k), out) end
        if #b > 0 or next(b) == nil then
            if #a ~= #b then out[#out + 1] = path .. ": " .. #a .. " elements, expected " .. #b end
        end
    elseif a ~= b then
        out[#out + 1] = path .. ": " .. tostring(a) .. " ~= " .. tostring(b)
    end
end
local function checkSame(a, b, what)
    local out = {}
    same(a, b, "", out)
    check(#out == 0, what .. " " .. table.concat(out, "; "))
end

-- One field at a time, so the bytes do not depend on table order.
local function encodeOne(typename, key, value)
    return hex(protobuf.encode(typename, {[key] = value}))
end

-- 1. The byte examples ------------------------------------------------------------------
local examples = {
    {"a", -1, "08 ff ff ff ff ff ff ff ff ff 01"},
    {"b", -64, "10 7f"},
    {"c", 4294967295, "18 ff ff ff ff 0f"},
    {"f", 2 ^ 63, "30 80 80 80 80 80 80 80 80 80 01"},
    {"i", "\1\2\3\4\5\6\7\8", "49 01 02 03 04 05 06 07 08"},
    {"l", 0.5, "65 00 00 00 3f"},
    {"pk", {1, 2, 300}, "9a 01 04 01 02 ac 02"},
    -- packed 32-bit arrays: four bytes an element
    {"pf", {1.5, 2}, "da 01 08 00 00 c0 3f 00 00 00 40"},
    {"c", 7, "18 07"},
    -- negative enums take ten bytes, as for int32
    {"e", "NEG", "a0 01 fd ff ff ff ff ff ff ff ff 01"},
    {"a", 0, ""}, -- an optional field at its default is left out
    {"e", "RED", ""},
    {"msg", {}, "8a 02 00"},
    {"str", 12, "82 02 02 31 32"},
}
for _, e in ipairs(examples) do
    local got = encodeOne("t.G", e[1], e[2])
    check(got == e[3], "encode G." .. e[1] .. ": " .. got .. " expected " .. e[3])
end
check(hex(protobuf.encode("tutorial.Person.PhoneNumber", {number = "18612345678"})) ==
      "0a 0b 31 38 36 31 32 33 34 35 36 37 38", "PhoneNumber example")
check(protobuf.encode("tutorial.Person.PhoneNumber", {type = "HOME"}) == "", "default enum left out")
check(protobuf.encode("tutorial.Person", {}) == "", "required fields are not checked")
check(hex(protobuf.encode("t.All", {req = 0})) == "f0 01 00", "a required field at zero is written")
check(hex(protobuf.pack("tutorial.Person name id", "Alice", 123)) == "0a 05 41 6c 69 63 65 10 7b", "pattern pack example")

-- The address book bytes written by protoc decode as expected.
local golden = unhex("0a 05 41 6c 69 63 65 10 b9 60 22 0c 0a 08 38 37 36 35 34 33 32 31 10 02 2a 04 01 02 ac 02")
local person = protobuf.extract(assert(protobuf.decode("tutorial.Person", golden)))
checkSame(person, {name = "Alice", id = 12345, phone = {{number = "87654321", type = "WORK"}}, test = {1, 2, 300}},
          "address book example")
check(protobuf.decode("tutorial.Person", golden).email == "", "absent string reads as its default")
local lazyPhone = assert(protobuf.decode("tutorial.Person", golden)).phone[1]
check(rawget(lazyPhone, 1) == "tutorial.Person.PhoneNumber" and #rawget(lazyPhone, 2) == 12, "sub-messages stay lazy")
check(lazyPhone.number == "87654321", "a lazy sub-message expands on first use")

-- 2. protoc and the python runtime as oracles, both ways --------------------------------
local sample = {
    i32 = -5, i64 = -1234567890123, u32 = 4000000000, u64 = 2 ^ 53, s32 = -77, s64 = -2 ^ 40,
    f32 = nil, f64 = "\1\0\0\0\0\0\0\128", sf64 = "\255\255\255\255\255\255\255\255", b = true,
    fl = 0.25, d = 1e300, s = "玩家名字", by = "\0\1\2", color = "NEG",
    item = {id = 3, name = "sword", kids = {{id = 4}, {id = 5, name = "gem"}}},
    ri32 = {1, -1, 300}, pi32 = {-2, 0, 2}, pfl = {1.5, -2, 0}, rd = {0.5, -0.125}, rs = {"a", "", "b"},
    items = {{id = 1}, {}}, rcolor = {"RED", "NEG", "GREEN"}, ps64 = {-1, 1, -2 ^ 52}, req = 0,
    di = 0, ds = "", dc = "RED", dd = 0, db = false, ru64 = {0, 2 ^ 63, 1},
}
local sampleBytes = protobuf.encode("t.All", sample)
local function decodesLike(bytes, what)
    local t = protobuf.decode("t.All", bytes)
    check(t, what .. ": decodes")
    if t then checkSame(protobuf.extract(t), sample, what) end
end
decodesLike(sampleBytes, "own bytes")
-- pbc bytes -> text -> bytes, through each oracle, then back into pbc
local text, ok = protocDecode("t.All", sampleBytes)
check(ok and text:find('s: "', 1, true), "protoc reads the bytes")
local again = protocEncode("t.All", text)
decodesLike(again, "protoc round trip")
local pytext, pyok = py("t.All", "decode", sampleBytes)
check(pyok and pytext:find("color: NEG", 1, true), "python reads the bytes: " .. tostring(pytext))
decodesLike((py("t.All", "encode", pytext)), "python round trip")
-- text written here -> oracle bytes -> pbc
local handText = [[
i32: -1 u64: 18446744073709551615 s32: -2147483648 fl: 1.5 s: "x" color: GREEN
pi32: 1 pi32: 2 pfl: 0.5 pf32: 1 pf32: 4294967295 psf32: -1 psf32: 2 ri32: 5
item { id: 1 kids { name: "k" } } req: 3 [t.Ext.extra]: 9
]]
local fromProtoc = protobuf.extract(assert(protobuf.decode("t.All", (protocEncode("t.All", handText)))))
local fromPy = protobuf.extract(assert(protobuf.decode("t.All", (py("t.All", "encode", handText)))))
local handExpect = {i32 = -1, u64 = 2 ^ 64, s32 = -2147483648, fl = 1.5, s = "x", color = "GREEN", pi32 = {1, 2},
                    pfl = {0.5}, ri32 = {5}, item = {id = 1, kids = {{name = "k"}}}, req = 3, ["t.Ext.extra"] = 9}
checkSame(fromProtoc, handExpect, "protoc bytes")
checkSame(fromPy, handExpect, "python bytes")
check(fromProtoc.pf32[2] == fromProtoc.pf32[2] and tostring(fromProtoc.pf32[2]):find("ffffffff"), "fixed32 as light userdata")
check(#fromProtoc.psf32 == 2, "sfixed32 packed")
-- packed 32-bit integers: four bytes an element, and the python runtime agrees
local fixedBytes = protobuf.encode("t.All", {pf32 = fromProtoc.pf32, psf32 = fromProtoc.psf32})
check(hex(fixedBytes):find("ba 01 08 01 00 00 00 ff ff ff ff", 1, true), "packed fixed32 bytes: " .. hex(fixedBytes))
local fixedText = py("t.All", "decode", protobuf.encode("t.All", {pf32 = fromProtoc.pf32, psf32 = fromProtoc.psf32, req = 1}))
check(fixedText:find("pf32: 4294967295", 1, true) and fixedText:find("psf32: -1\npsf32: 2", 1, true),
      "python reads packed fixed32 and sfixed32: " .. fixedText)
-- bytes handed over as pointer and length
-- an extension is written under its scoped name
check(hex(protobuf.encode("t.All", {["t.Ext.extra"] = 9})) == "a0 06 09", "extension field")

-- 3. Randomised round trip --------------------------------------------------------------
math.randomseed(tonumber(os.getenv("PBC_SEED") or "") or os.time())
local seed = math.random(1, 1e6)
math.randomseed(seed)
local function rint(lo, hi) return math.floor(lo + math.random() * (hi - lo + 1)) end
local function rbytes()
    local t = {}
    for i = 1, rint(0, 12) do t[i] = string.char(rint(0, 255)) end
    return table.concat(t)
end
local words = {"a", "Z", "玩家", "名字", " ", "\n", "~", "剑"} -- text fields hold UTF-8
local function rstr()
    local t = {}
    for i = 1, rint(0, 6) do t[i] = words[rint(1, #words)] end
    return table.concat(t)
end
local colors = {"RED", "GREEN", "NEG"}
local function randomItem(depth)
    local it = {}
    if math.random() < 0.7 then it.id = rint(-2 ^ 31, 2 ^ 31 - 1) end
    if math.random() < 0.5 then it.name = rstr() end
    if depth < 3 and math.random() < 0.4 then
        it.kids = {}
        for i = 1, rint(1, 3) do it.kids[i] = randomItem(depth + 1) end
    end
    return it
end
local generators = {
    i32 = function() return rint(-2 ^ 31, 2 ^ 31 - 1) end,
    i64 = function() return rint(-2 ^ 53, 2 ^ 53) end,
    u32 = function() return rint(0, 2 ^ 32 - 1) end,
    u64 = function() return rint(0, 2 ^ 53) end,
    s32 = function() return rint(-2 ^ 31, 2 ^ 31 - 1) end,
    s64 = function() return rint(-2 ^ 53, 2 ^ 53) end,
    f64 = function() local s = rbytes() return (s .. "\0\0\0\0\0\0\0\0"):sub(1, 8) end,
    sf64 = function() local s = rbytes() return (s .. "\7\7\7\7\7\7\7\7"):sub(1, 8) end,
    b = function() return math.random() < 0.5 end,
    fl = function() return rint(-1000, 1000) / 8 end,
    d = function() return (math.random() - 0.5) * 1e10 end,
    s = rstr, by = rbytes,
    color = function() return colors[rint(1, 3)] end,
    item = function() return randomItem(0) end,
    req = function() return rint(-100, 100) end,
}
local arrays = {ri32 = "i32", pi32 = "i32", pfl = "fl", rd = "d", rs = "s", items = "item", rcolor = "color",
                ps64 = "s64", ru64 = "u64"}
for k, g in pairs(arrays) do
    generators[k] = function()
        local a = {}
        for i = 1, rint(0, 5) do a[i] = generators[g]() end
        return a
    end
end
local keys = {}
for k in pairs(generators) do keys[#keys + 1] = k end
table.sort(keys)
for round = 1, 300 do
    local t = {}
    for _, k in ipairs(keys) do
        if math.random() < 0.6 then t[k] = generators[k]() end
    end
    t.req = t.req or 0 -- the python runtime insists on required fields
    local bytes = protobuf.encode("t.All", t)
    local back = protobuf.decode("t.All", bytes)
    check(back, "random message decodes (seed " .. seed .. ")")
    if back then
        local out = {}
        same(protobuf.extract(back), t, "", out)
        check(#out == 0, "random round trip " .. round .. " (seed " .. seed .. "): " .. table.concat(out, "; "))
    end
    if round % 30 == 0 then -- and the python runtime agrees on the bytes
        local txt, okp, perr = py("t.All", "decode", bytes)
        check(okp, "python reads random message " .. round .. " (seed " .. seed .. "): " .. perr)
        local viaPy = protobuf.decode("t.All", (py("t.All", "encode", txt)))
        local out = {}
        same(viaPy and protobuf.extract(viaPy), t, "", out)
        check(#out == 0, "python round trip " .. round .. " (seed " .. seed .. "): " .. table.concat(out, "; "))
    end
end

-- 4. Error texts ------------------------------------------------------------------------
local env = c._env_new()
local envOwner = c._gc(env) -- frees the environment when collected
local function raises(f, text, what)
    local okf, err = pcall(f)
    check(not okf and tostring(err):find(text, 1, true), what .. ": " .. tostring(err))
end
local function lastErrorAfterRegister(bytes)
    local okr, err = pcall(c._env_register, env, bytes)
    check(not okr and tostring(err):find("register fail", 1, true), "register fails: " .. tostring(err))
    return c._last_error(env)
end
check(lastErrorAfterRegister("\255") == "register open google.protobuf.FileDescriptorSet fail", "unparsable set")
check(lastErrorAfterRegister("") == "register empty", "empty set")
check(lastErrorAfterRegister("\10\1\255") == "register open fail", "damaged file")
check(lastErrorAfterRegister(readFile(work .. "/uses.pb")) == "register dependency error", "missing dependency")
check(c._last_error(env) == "", "the last error resets once read")
check(not c._env_type(env, "book.Book"), "a failed set registers nothing")
c._env_register(env, readFile(work .. "/uses_all.pb"))
check(c._env_type(env, "book.Book") and c._env_type(env, "tutorial.Person"), "dependencies ordered first")
c._env_register(env, readFile(work .. "/uses_all.pb")) -- files already known are skipped
check(select("#", c._env_type(env, "book.Book", "people")) == 2, "message field reports its type name")
check(c._env_enum_id(env, "tutorial.Person.PhoneType", "WORK") == 2, "enum id")
check(select("#", c._env_enum_id(env, "tutorial.Person.PhoneType", "NOPE")) == 0, "unknown enum name")
check(select("#", protobuf.enum_id("t.Color", "NEG")) == 0, "negative enum ids give nothing")
check(c._env_type(env, "tutorial.Person", "nosuch") == 0, "unknown field code 0")

raises(function() c._env_type(nil, "x") end, "userdata 1 is nil", "nil handle")
raises(function() c._wmessage_string(nil, "x", "y") end, "userdata 1 is nil", "nil writer")
raises(function() c._rmessage_integer(env, "x", 0) end, "userdata 1 is not", "handle of the wrong kind")
local w2 = c._wmessage_new(env, "tutorial.Person")
check(type(c._wmessage_new(env, "no.Such")) == "userdata", "unknown type gives a NULL handle")
raises(function() c._wmessage_integer(w2, "id", "x") end, "number expected, got string", "integer writer")
local wp = c._wmessage_message(w2, "phone")
raises(function() c._wmessage_string(wp, "type", 2) end, "Write string error : 2", "enum from a number")
raises(function() c._wmessage_string(wp, "type", "FOO") end, "Write string error : FOO", "unknown enum name")
check(c._wmessage_message(w2, "name") == nil and c._last_error(env):find("name"), "a string field gives no child")
c._wmessage_string(w2, "name", "Bo")
c._wmessage_integer(w2, "id", 7)
local ptr, len = c._wmessage_buffer(w2)
check(type(ptr) == "userdata" and len > 0, "the writer hands out pointer and length")
local viaPtr = {}
check(c._decode(env, function(tn) return tn end, viaPtr, "tutorial.Person", ptr, len) and viaPtr.name == "Bo" and viaPtr.id == 7 and viaPtr.phone[1] == "tutorial.Person.PhoneNumber",
      "_decode from pointer and length")
local rm = c._rmessage_new(env, "tutorial.Person", ptr, len)
check(c._rmessage_string(rm, "name", 0) == "Bo" and c._rmessage_string(c._rmessage_message(rm, "phone", 0), "type", 0) == "HOME",
      "a message object from pointer and length, with a default sub-message")
c._rmessage_delete(rm)
c._wmessage_integer(w2, "nosuch", 1)
check(c._last_error(env) == "wmessage_interger query key error", "unknown key write")
c._wmessage_delete(w2)
local function pw(f)
    return function()
        local ww = c._wmessage_new(env, "tutorial.Person")
        local okw, err = pcall(f, ww)
        c._wmessage_delete(ww)
        if not okw then error(err, 0) end
    end
end
raises(pw(function(ww) c._wmessage_int32(ww, "id", 1) end), "Need a lightuserdata for int32", "int32 writer")
raises(pw(function(ww) c._wmessage_int64(ww, "id", "123") end), "Need an 8 length string for int64", "int64 string")
raises(pw(function(ww) c._wmessage_int64(ww, "id", 1) end), "Need an int64 type", "int64 type")
raises(pw(function(ww) c._wmessage_uint52(ww, "id", -1) end), "negative number : -1 passed to unsigned field", "uint52")
raises(function() protobuf.encode("t.All", {nosuch = 1}) end, "nosuch", "undeclared key")
raises(function() return protobuf.decode("t.All", "").nosuch end, "nosuch", "reading an undeclared key")
raises(function() c._pattern_new(env, "tutorial.Person", "@nosuch %d") end,
       "create patten tutorial.Person (@nosuch %d) failed", "pattern of an unknown field")
raises(function() c._pattern_new(env, "tutorial.Person", "@name %d") end, "create patten", "pattern letter mismatch")
local pat = c._pattern_new(env, "tutorial.Person", "@name %s test %a")
raises(function() c._pattern_pack(pat, "sI", 2, "x", 5) end, "need table for array type", "array value")
raises(function() c._pattern_pack(pat, "sz", 2, "x", {}) end, "unknown format z", "format letter")
c._pattern_delete(pat)

local r, e = protobuf.decode("no.Such", "")
check(r == false and e == "Proto not found", "decode of an unknown type: " .. tostring(e))
local decodeErrors = {
    {"0a 05 41", "decode context error"},            -- truncated string
    {"10", "decode context error"},                  -- truncated varint
    {"0b 0c", "decode context error"},               -- group wire type
    {"ff ff ff ff ff ff ff ff ff ff 01", "decode context error"}, -- overlong tag
    {"12 01 41", "wire type mismatch for field 'i64'"}, -- an integer sent as bytes
    {"61 00 00 00 00 00 00 00 00", "wire type mismatch for field 'fl'"}, -- a float sent as 64 bits
    {"a5 01 00 00 00 00", "wire type mismatch for field 'ri32'"}, -- 32-bit record into a varint array
    {"70 01", "wire type mismatch for field 's'"},   -- a string sent as varint
}
for _, d in ipairs(decodeErrors) do
    local okd, err = protobuf.decode("t.All", unhex(d[1]))
    check(okd == false and err == d[2], "decode " .. d[1] .. ": " .. tostring(err) .. " expected " .. d[2])
end

-- 5. Wire forms other peers send, and values every peer reads back -----------------------
local t1 = protobuf.decode("t.G", "\146\1\2\5\6") -- packed into a field declared unpacked
check(t1 and #t1.ri == 2 and t1.ri[1] == 5 and t1.ri[2] == 6, "packed record into an unpacked field")
local t2 = protobuf.decode("t.G", unhex("98 01 07 98 01 08 9a 01 01 09"))
check(t2 and #t2.pk == 3 and t2.pk[3] == 9, "unpacked records into a packed field")
local fbytes = protobuf.encode("t.G", {pf = {1.5, 2, -0.25}, px = {}, psx = {}})
local okb, fdec = pcall(protobuf.decode, "t.G", fbytes)
checkSame(okb and fdec, {pf = {1.5, 2, -0.25}}, "packed floats read back")
local pyf = py("t.G", "decode", protobuf.encode("t.G", {e = "NEG", pf = {1.5, 2}}))
check(pyf:find("e: NEG", 1, true) and pyf:find("pf: 2", 1, true), "python reads packed floats and negative enums: " .. pyf)
-- pattern mode, sint64 included
local pbytes = protobuf.pack("t.G s64 rs64 a e str msg", -5, {-1, 2 ^ 40}, -7, -3, "z", protobuf.encode("t.Item", {id = 2}))
local s64, rs64, a, ee, str, msg = protobuf.unpack("t.G s64 rs64 a e str msg", pbytes)
check(s64 == -5 and rs64[2] == 2 ^ 40 and a == -7 and ee == -3 and str == "z", "pattern unpack of sint64 and enums")
check(type(msg) == "table" and type(msg[1]) == "userdata" and msg[2] == 2, "a message unpacks to pointer and length")
check(hex(protobuf.pack("t.G msg", msg)) == "8a 02 02 08 02", "a message packs from pointer and length")
check(protobuf.decode("t.G", pbytes).s64 == -5, "pattern bytes decode")
check(select("#", protobuf.unpack("t.G a", "\10")) == 0, "bad input unpacks to nothing")
local d1, d2, d3 = protobuf.unpack("t.All di ds dc", "")
check(d1 == 7 and d2 == "hi" and d3 == 2, "pattern defaults")

-- 6. Reading message objects and defaults -----------------------------------------------
local defaults = protobuf.decode("t.All", "")
check(defaults.di == 7 and defaults.ds == "hi" and defaults.dc == "GREEN" and defaults.dd == 2.5 and
      defaults.db == true and defaults.color == "RED" and defaults.i32 == 0 and defaults.s == "", "defaults")
check(defaults.f64 == "\0\0\0\0\0\0\0\0" and #defaults.ri32 == 0 and defaults.item.id == 0, "more defaults")
local m = protobuf.rmessage("t.All", sampleBytes)
check(c._rmessage_size(m, "ri32") == 3 and c._rmessage_integer(m, "ri32", 2) == 300, "rmessage array")
check(c._rmessage_size(m, "i32") == 1 and c._rmessage_size(m, "di") == 1 and c._rmessage_size(m, "sf32") == 0, "rmessage size")
check(c._rmessage_string(m, "color", 0) == "NEG" and c._rmessage_integer(m, "color", 0) == -3, "rmessage enum")
check(c._rmessage_int64(m, "f64", 0) == sample.f64 and c._rmessage_int52(m, "i64", 0) == sample.i64, "rmessage 64 bits")
check(c._rmessage_uint52(m, "u64", 0) == 2 ^ 53 and c._rmessage_real(m, "fl", 0) == 0.25, "rmessage numbers")
local item = c._rmessage_message(m, "item", 0)
check(c._rmessage_string(item, "name", 0) == "sword", "rmessage sub-message")
check(c._rmessage_integer(c._rmessage_message(item, "kids", 1), "id", 0) == 5, "rmessage nested array")
check(c._rmessage_integer(m, "nosuch", 0) == 0 and c._rmessage_string(m, "nosuch", 0) == "", "rmessage unknown key")
check(select("#", c._rmessage_new(env, "tutorial.Person", "\10")) == 0, "undecodable bytes give nothing")
envOwner = nil

-- 7. descriptor.proto is in every environment ------------------------------------------
local fds = protobuf.extract(assert(protobuf.decode("google.protobuf.FileDescriptorSet", readFile(work .. "/test.pb"))))
check(fds.file[1].name == "test.proto" and fds.file[1].package == "t", "descriptor set decodes")
local madeUp = protobuf.encode("google.protobuf.FileDescriptorSet", {file = {{
    name = "made.proto", package = "made",
    message_type = {{name = "M", field = {
        {name = "x", number = 1, label = "LABEL_OPTIONAL", type = "TYPE_INT32"},
        {name = "v", number = 2, label = "LABEL_REPEATED", type = "TYPE_INT32", options = {packed = true}},
        {name = "n", number = 3, label = "LABEL_OPTIONAL", type = "TYPE_STRING", default_value = "dflt"},
        {name = "sub", number = 4, label = "LABEL_OPTIONAL", type = "TYPE_MESSAGE", type_name = ".made.M"},
        {name = "d", number = 5, label = "LABEL_OPTIONAL", type = "TYPE_DOUBLE"}, -- the type's default value
        {name = "lost", number = 6, label = "LABEL_OPTIONAL", type = "TYPE_MESSAGE", type_name = ".nowhere.X"},
    }, extension_range = {{start = 100, ["end"] = -1}}}},
}}})
protobuf.register(madeUp)
check(hex(protobuf.encode("made.M", {v = {1, 2}})) == "12 02 01 02", "a set built from tables registers")
check(protobuf.decode("made.M", "").n == "dflt", "its default value")
check(hex(protobuf.encode("made.M", {d = 0.5})) == "29 00 00 00 00 00 00 e0 3f", "a field of the default type double")
local lost = protobuf.decode("made.M", unhex("32 02 08 01 08 05"))
check(lost and lost.x == 5 and rawget(lost, "lost") == nil, "a field of an unregistered type is read past")

-- Type names and keys made at run time and collected between lookups: one that gets a freed
-- one's address must still find its own type and field.
do
    local kinds = {"TYPE_INT32", "TYPE_DOUBLE", "TYPE_BOOL", "TYPE_STRING", "TYPE_INT64", "TYPE_UINT32"}
    local codes = {1, 2, 3, 5, 10, 11}
    local function message(name, reversed)
        local fields = {}
        for i = 1, #kinds do
            fields[i] = {name = "key" .. i, number = i, label = "LABEL_OPTIONAL",
                         type = kinds[reversed and #kinds + 1 - i or i]}
        end
        return {name = name, field = fields}
    end
    local e = c._env_new()
    local collector = c._gc(e)
    c._env_register(e, protobuf.encode("google.protobuf.FileDescriptorSet", {file = {{
        name = "keys.proto", package = "keys", message_type = {message("K"), message("L", true)}}}}))
    collectgarbage()
    local wrong = 0
    for round = 1, 300 do
        local i, reversed = round % #codes + 1, round % 5 < 2
        local code = codes[reversed and #codes + 1 - i or i]
        if c._env_type(e, "keys." .. (reversed and "L" or "K"), "key" .. i) ~= code then wrong = wrong + 1 end
        collectgarbage()
    end
    check(wrong == 0 and collector, "collected names leave no stale lookups (" .. wrong .. " wrong)")
end

-- 8. Collected environments free what they own -------------------------------------------
do
    local e2 = c._env_new()
    local g = c._gc(e2)
    c._add_rmessage(g, c._rmessage_new(e2, "google.protobuf.FileDescriptorSet", ""))
    c._add_pattern(g, c._pattern_new(e2, "google.protobuf.FileDescriptorProto", "@name %s"))
    local ok, err = pcall(c._gc, e2)
    check(not ok and tostring(err):find("handed out already", 1, true),
          "an environment has one collector: a second _gc is refused, not a second free")
end
collectgarbage()
collectgarbage()

if failures > 0 then
    print(failures .. " checks failed")
    os.exit(1)
end
print("pbc tests passed")
