-- pb against python3-protobuf and protoc, run by a stock luajit / lua5.1 with the loadable
-- module and by the test host with the linked one.
-- args: descriptor-set proto-dir oracle.py python3 protoc tmpdir
local SET, PROTO_DIR, ORACLE, PYTHON, PROTOC, TMP = unpack(arg)
local pb = require "pb"
local buffer, slice, conv, pbio = require "pb.buffer", require "pb.slice", require "pb.conv", require "pb.io"

local failures, checks = 0, 0
local function fail(msg)
  failures = failures + 1
  io.stderr:write("FAIL: ", msg, "\n")
end
local function check(cond, msg)
  checks = checks + 1
  if not cond then fail(msg) end
end
local function section(name, fn)
  local ok, err = pcall(fn)
  if not ok then fail(name .. ": " .. tostring(err)) end
end

local function readfile(p)
  local f = assert(io.open(p, "rb"))
  local s = f:read("*a")
  f:close()
  return s
end
local function writefile(p, s)
  local f = assert(io.open(p, "wb"))
  f:write(s)
  f:close()
end
local function tohex(s) return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end)) end
local function hexfield(s) return s == "" and "-" or tohex(s) end
local function fromhex(h) return (h:gsub("%x%x", function(x) return string.char(tonumber(x, 16)) end)) end

-- deep comparison; `got` may hold more keys when they are default values
local function isdefault(v)
  return v == 0 or v == false or v == "" or v == "RED" or (type(v) == "table" and next(v) == nil)
end
local function same(want, got, path)
  path = path or "msg"
  if type(want) ~= "table" then
    if want ~= got and not (want ~= want and got ~= got) then
      return false, path .. ": want " .. tostring(want) .. ", got " .. tostring(got)
    end
    return true
  end
  if type(got) ~= "table" then return false, path .. ": want a table, got " .. tostring(got) end
  for k, v in pairs(want) do
    local ok, err = same(v, got[k], path .. "." .. tostring(k))
    if not ok then return false, err end
  end
  for k, v in pairs(got) do
    if want[k] == nil and not isdefault(v) then
      return false, path .. "." .. tostring(k) .. ": unexpected " .. tostring(v)
    end
  end
  return true
end

-- one oracle process for a list of requests {op, type, hex...}
local function oracle(requests)
  local lines = {}
  for i, r in ipairs(requests) do lines[i] = table.concat(r, " ") end
  local req, resp = TMP .. "/oracle.in", TMP .. "/oracle.out"
  writefile(req, table.concat(lines, "\n") .. "\n")
  local cmd = string.format("%q %q %q < %q > %q", PYTHON, ORACLE, SET, req, resp)
  assert(os.execute(cmd) == 0 or true)
  local out = {}
  for line in io.lines(resp) do out[#out + 1] = line end
  assert(#out == #requests, "oracle answered " .. #out .. " of " .. #requests)
  return out
end

assert(pb.load(readfile(SET)))
pb.option "int64_as_string"

---------------------------------------------------------------------------------------------
-- A table of messages: each Lua table, its text form, and the option it needs.
local INT64_MAX, INT64_MIN, UINT64_MAX = "#9223372036854775807", "#-9223372036854775808", "#18446744073709551615"
local cases = {
  {"t3.All", {f_int32 = -1}, "f_int32: -1"},
  {"t3.All", {f_int32 = 2147483647, f_uint32 = 4294967295, f_sint32 = -2147483648}, "f_int32: 2147483647 f_uint32: 4294967295 f_sint32: -2147483648"},
  {"t3.All", {f_int64 = INT64_MAX, f_sint64 = INT64_MIN}, "f_int64: 9223372036854775807 f_sint64: -9223372036854775808"},
  {"t3.All", {f_uint64 = UINT64_MAX, f_fixed64 = "#9223372036854775808"}, "f_uint64: 18446744073709551615 f_fixed64: 9223372036854775808"},
  {"t3.All", {f_sfixed64 = INT64_MIN, f_sfixed32 = -5, f_fixed32 = 4294967295}, "f_sfixed64: -9223372036854775808 f_sfixed32: -5 f_fixed32: 4294967295"},
  {"t3.All", {f_int64 = -5, f_uint64 = 4294967295, f_int64_big = nil}, "f_int64: -5 f_uint64: 4294967295"},
  {"t3.All", {f_int64 = "#4294967296"}, "f_int64: 4294967296"},
  {"t3.All", {f_double = 1.5, f_float = -0.25, f_bool = true}, "f_double: 1.5 f_float: -0.25 f_bool: true"},
  {"t3.All", {f_double = 1e300, f_float = 3.5}, "f_double: 1e+300 f_float: 3.5"},
  {"t3.All", {f_string = "中文 text", f_bytes = "\0\1\255"}, 'f_string: "中文 text" f_bytes: "\\000\\001\\377"'},
  {"t3.All", {f_enum = "BLUE"}, "f_enum: BLUE"},
  {"t3.All", {f_enum = "NEG"}, "f_enum: NEG"},
  {"t3.All", {f_item = {id = 3, name = "x", count = "#-4294967297"}}, 'f_item { id: 3 name: "x" count: -4294967297 }'},
  {"t3.All", {f_item = {}}, "f_item { }"},
  {"t3.All", {r_int32 = {1, -2, 300}, r_sint64 = {-1, 1, INT64_MIN}}, "r_int32: [1, -2, 300] r_sint64: [-1, 1, -9223372036854775808]"},
  {"t3.All", {r_double = {0.5, -2}, r_float = {1.5, 2}, r_fixed32 = {1, 4294967295}}, "r_double: [0.5, -2] r_float: [1.5, 2] r_fixed32: [1, 4294967295]"},
  {"t3.All", {r_bool = {true, false, true}, r_enum = {"GREEN", "RED", "NEG"}}, "r_bool: [true, false, true] r_enum: [GREEN, RED, NEG]"},
  {"t3.All", {r_string = {"a", "", "c"}, r_item = {{id = 1}, {name = "b"}}}, 'r_string: ["a", "", "c"] r_item { id: 1 } r_item { name: "b" }'},
  {"t3.All", {r_unpacked = {7, 8, 9}}, "r_unpacked: [7, 8, 9]"},
  {"t3.All", {r_uint64 = {UINT64_MAX, 1}, r_sfixed64 = {INT64_MIN, -1}}, "r_uint64: [18446744073709551615, 1] r_sfixed64: [-9223372036854775808, -1]"},
  {"t3.All", {m_str_int = {one = 1, two = 2, [""] = 0}}, 'm_str_int { key: "one" value: 1 } m_str_int { key: "two" value: 2 } m_str_int { key: "" value: 0 }'},
  {"t3.All", {m_int_item = {[5] = {id = 9}, ["#-9223372036854775808"] = {name = "z"}}}, 'm_int_item { key: 5 value { id: 9 } } m_int_item { key: -9223372036854775808 value { name: "z" } }'},
  {"t3.All", {m_int_str = {[-1] = "neg", [7] = "seven"}}, 'm_int_str { key: -1 value: "neg" } m_int_str { key: 7 value: "seven" }'},
  {"t3.All", {o_int = 0, choice = "o_int"}, "o_int: 0"},
  {"t3.All", {o_str = "s", choice = "o_str"}, 'o_str: "s"'},
  {"t3.All", {o_item = {id = 1}, choice = "o_item"}, "o_item { id: 1 }"},
  {"t2.P2", {big = 1, a = 5}, "big: 1 a: 5"},
  {"t2.P2", {big = -1, ubig = UINT64_MAX, z = -3}, "big: -1 ubig: 18446744073709551615 z: -3"},
  {"t2.P2", {big = 0, plain = {1, 2}, packs = {3, 4}, k = "A", flag = false}, "big: 0 plain: [1, 2] packs: [3, 4] k: A flag: false"},
  {"t2.P2", {big = 0, inner = {v = 1}, inners = {{v = 2}, {}}}, "big: 0 inner { v: 1 } inners { v: 2 } inners { }"},
  {"t2.P2", {big = 0, s = "", d = 0}, 's: "" d: 0 big: 0'},
}

section("table of messages against the oracle", function()
  local requests = {}
  for _, c in ipairs(cases) do
    local bytes = pb.encode(c[1], c[2])
    requests[#requests + 1] = {"check", c[1], hexfield(bytes), hexfield(c[3])}
    requests[#requests + 1] = {"encode", c[1], hexfield(c[3])}
  end
  local answers = oracle(requests)
  for i, c in ipairs(cases) do
    local okcheck = answers[2 * i - 1]
    check(okcheck == "ok", c[3] .. ": oracle says pb's bytes differ: " .. okcheck)
    local obytes = answers[2 * i]
    check(not obytes:match("^error"), c[3] .. ": " .. obytes)
    local got = pb.decode(c[1], fromhex(obytes))
    local ok, err = same(c[2], got)
    check(ok, c[3] .. ": decoding the oracle's bytes: " .. tostring(err))
  end
end)

section("protoc --encode bytes decoded by pb", function()
  local text = 'f_int32: -7 f_sint64: -9223372036854775808 f_uint64: 18446744073709551615 f_string: "中文" '
    .. "r_int32: [1, 2, 3] r_unpacked: [4, 5] f_enum: GREEN m_str_int { key: \"k\" value: 9 } o_item { id: 2 } "
    .. "f_double: 0.125 f_fixed64: 18446744073709551615 f_sfixed32: -1"
  writefile(TMP .. "/protoc.txt", text)
  local cmd = string.format("%q -I %q --encode=t3.All all_types.proto < %q > %q", PROTOC, PROTO_DIR,
    TMP .. "/protoc.txt", TMP .. "/protoc.bin")
  os.execute(cmd)
  local got = pb.decode("t3.All", readfile(TMP .. "/protoc.bin"))
  local ok, err = same({f_int32 = -7, f_sint64 = INT64_MIN, f_uint64 = UINT64_MAX, f_string = "中文",
    r_int32 = {1, 2, 3}, r_unpacked = {4, 5}, f_enum = "GREEN", m_str_int = {k = 9}, o_item = {id = 2},
    choice = "o_item", f_double = 0.125, f_fixed64 = UINT64_MAX, f_sfixed32 = -1}, got)
  check(ok, "protoc bytes: " .. tostring(err))
  -- and pb's bytes read back by protoc
  writefile(TMP .. "/pb.bin", pb.encode("t3.All", got))
  os.execute(string.format("%q -I %q --decode=t3.All all_types.proto < %q > %q", PROTOC, PROTO_DIR,
    TMP .. "/pb.bin", TMP .. "/pb.txt"))
  local back = readfile(TMP .. "/pb.txt")
  check(back:find("f_uint64: 18446744073709551615", 1, true) and back:find("f_sint64: -9223372036854775808", 1, true)
    and back:find('key: "k"', 1, true), "protoc reads pb's bytes: " .. back)
end)

---------------------------------------------------------------------------------------------
-- Random messages of the schema with every field kind: encoded by pb, checked by the oracle,
-- decoded back.
local function rnd(n) return math.random(0, n - 1) end
local function ruint32() return math.floor(math.random() * 4294967296) end
local function rint32() return ruint32() - 2147483648 end
local BIG_SIGNED = {INT64_MAX, INT64_MIN, "#-4294967297", "#4294967296", "#123456789012345678", "#-987654321098765432"}
local BIG_UNSIGNED = {UINT64_MAX, "#9223372036854775808", "#4294967296", "#12345678901234567890"}
local function bigtext(v) return type(v) == "string" and v:sub(2) or string.format("%d", v) end
local function rint64() if rnd(2) == 0 then return rint32() end return BIG_SIGNED[rnd(#BIG_SIGNED) + 1] end
local function ruint64() if rnd(2) == 0 then return ruint32() end return BIG_UNSIGNED[rnd(#BIG_UNSIGNED) + 1] end
local function rstring()
  local t = {}
  for i = 1, rnd(6) do
    local k = rnd(3)
    t[i] = k == 0 and string.char(97 + rnd(26)) or k == 1 and "中" or "é"
  end
  return table.concat(t)
end
local function rbytes()
  local t = {}
  for i = 1, rnd(5) do t[i] = string.char(rnd(256)) end
  return table.concat(t)
end
local function qstr(s) return '"' .. s:gsub(".", function(c) return string.format("\\%03o", c:byte()) end) .. '"' end
local function rdouble() return (rnd(2000) - 1000) / 8 end
local ENUMS = {"RED", "GREEN", "BLUE", "NEG"}

local SCALARS = {
  {"f_double", rdouble, tostring}, {"f_float", rdouble, tostring}, {"f_int64", rint64, bigtext},
  {"f_uint64", ruint64, bigtext}, {"f_int32", rint32, tostring}, {"f_fixed64", ruint64, bigtext},
  {"f_fixed32", ruint32, tostring}, {"f_bool", function() return rnd(2) == 1 end, tostring},
  {"f_string", rstring, qstr}, {"f_bytes", rbytes, qstr}, {"f_uint32", ruint32, tostring},
  {"f_enum", function() return ENUMS[rnd(4) + 1] end, tostring}, {"f_sfixed32", rint32, tostring},
  {"f_sfixed64", rint64, bigtext}, {"f_sint32", rint32, tostring}, {"f_sint64", rint64, bigtext},
}
local REPEATED = {
  {"r_int32", rint32, tostring}, {"r_sint64", rint64, bigtext}, {"r_double", rdouble, tostring},
  {"r_float", rdouble, tostring}, {"r_fixed32", ruint32, tostring},
  {"r_bool", function() return rnd(2) == 1 end, tostring},
  {"r_enum", function() return ENUMS[rnd(4) + 1] end, tostring}, {"r_string", rstring, qstr},
  {"r_unpacked", rint32, tostring}, {"r_uint64", ruint64, bigtext}, {"r_sfixed64", rint64, bigtext},
}

local function ritem()
  local t, txt = {}, {}
  if rnd(2) == 0 then t.id = rint32(); txt[#txt + 1] = "id: " .. t.id end
  if rnd(2) == 0 then t.name = rstring(); txt[#txt + 1] = "name: " .. qstr(t.name) end
  if rnd(2) == 0 then t.count = rint64(); txt[#txt + 1] = "count: " .. bigtext(t.count) end
  return t, "{ " .. table.concat(txt, " ") .. " }"
end

local function rmessage()
  local t, txt = {}, {}
  for _, s in ipairs(SCALARS) do
    if rnd(3) == 0 then
      local v = s[2]()
      t[s[1]] = v
      txt[#txt + 1] = s[1] .. ": " .. s[3](v)
    end
  end
  for _, r in ipairs(REPEATED) do
    if rnd(3) == 0 then
      local arr = {}
      for i = 1, rnd(4) + 1 do
        arr[i] = r[2]()
        txt[#txt + 1] = r[1] .. ": " .. r[3](arr[i])
      end
      t[r[1]] = arr
    end
  end
  if rnd(3) == 0 then
    local v, vt = ritem()
    t.f_item = v
    txt[#txt + 1] = "f_item " .. vt
  end
  if rnd(3) == 0 then
    t.r_item = {}
    for i = 1, rnd(3) + 1 do
      local v, vt = ritem()
      t.r_item[i] = v
      txt[#txt + 1] = "r_item " .. vt
    end
  end
  if rnd(3) == 0 then
    t.m_str_int = {}
    for _ = 1, rnd(3) + 1 do
      local k, v = rstring(), rint32()
      if t.m_str_int[k] == nil then
        t.m_str_int[k] = v
        txt[#txt + 1] = "m_str_int { key: " .. qstr(k) .. " value: " .. v .. " }"
      end
    end
  end
  if rnd(3) == 0 then
    t.m_int_item = {}
    for _ = 1, rnd(3) + 1 do
      local k = rint32()
      local v, vt = ritem()
      if t.m_int_item[k] == nil then
        t.m_int_item[k] = v
        txt[#txt + 1] = "m_int_item { key: " .. k .. " value " .. vt .. " }"
      end
    end
  end
  local which = rnd(4)
  if which == 1 then t.o_int = rint32(); t.choice = "o_int"; txt[#txt + 1] = "o_int: " .. t.o_int
  elseif which == 2 then t.o_str = rstring(); t.choice = "o_str"; txt[#txt + 1] = "o_str: " .. qstr(t.o_str)
  elseif which == 3 then
    local v, vt = ritem()
    t.o_item = v; t.choice = "o_item"; txt[#txt + 1] = "o_item " .. vt
  end
  return t, table.concat(txt, " ")
end

section("random round trip", function()
  math.randomseed(tonumber(os.getenv("PB_TEST_SEED") or "") or 20261224)
  local msgs, requests = {}, {}
  for i = 1, 300 do
    local t, txt = rmessage()
    local bytes = pb.encode("t3.All", t)
    msgs[i] = {t, txt, bytes}
    requests[#requests + 1] = {"check", "t3.All", hexfield(bytes), hexfield(txt)}
  end
  local answers = oracle(requests)
  for i, m in ipairs(msgs) do
    check(answers[i] == "ok", "random message " .. i .. " (" .. m[2] .. "): " .. answers[i])
    local ok, err = same(m[1], pb.decode("t3.All", m[3]))
    check(ok, "random message " .. i .. " decoded back: " .. tostring(err))
  end
end)

---------------------------------------------------------------------------------------------
section("wire rules and defaults", function()
  local hex = pb.tohex
  check(hex(pb.encode("t3.All", {r_int32 = {1, 2, 3}})) == "A2 01 03 01 02 03", "packed proto3")
  check(hex(pb.encode("t3.All", {r_unpacked = {1, 2}})) == "E8 01 01 E8 01 02", "packed=false")
  check(hex(pb.encode("t3.All", {r_int32 = {}})) == "", "empty proto3 array writes nothing")
  check(hex(pb.encode("t2.P2", {packs = {}})) == "3A 00", "empty proto2 packed array: tag 00")
  check(hex(pb.encode("t2.P2", {a = 5})) == "08 05", "proto2 default still written")
  check(hex(pb.encode("t3.All", {f_int32 = 0, f_string = "", f_bool = false, f_enum = "RED"})) == "", "proto3 zero skipping")
  check(hex(pb.encode("t3.All", {f_int32 = "#0x10"})) == "28 10", "hex integer string")
  check(hex(pb.encode("t2.P2", {big = "#-1"})) == "48 FF FF FF FF FF FF FF FF FF 01", "#-1")
  check(hex(pb.encode("t2.P2", {big = "-9223372036854775807"})) == "48 81 80 80 80 80 80 80 80 80 01", "integer strings are exact")
  check(hex(pb.encode("t3.All", {m_str_int = {[""] = 0}})) == "F2 01 00", "zero map entry")
  local d = pb.decode("t3.All", "\242\1\0")
  check(d.m_str_int[""] == 0, "empty map entry decodes to defaults")
  -- both packed and unpacked records are read, whatever was declared
  d = pb.decode("t3.All", "\160\1\5\162\1\2\6\7")
  check(same({r_int32 = {5, 6, 7}}, d), "packed field read unpacked too")
  d = pb.decode("t2.P2", "\58\2\1\2\56\3\50\2\4\5\48\6")
  check(same({packs = {1, 2, 3}, plain = {4, 5, 6}}, d), "proto2 packed/unpacked mixed")
  -- unknown fields skipped, truncated tags stop quietly
  for _, h in ipairs {"F0 FF FF FF FF FF FF FF FF 01 01", "71", "33 01 02 03 04 34", "33 01 02 03 04 44", "75", "75 01 01 01 01", "FF"} do
    check(same({}, pb.decode("t2.Person", pb.fromhex(h))), "skips " .. h)
  end
  check(same({name = "a"}, pb.decode("t2.Person", pb.fromhex("3B 08 01 3C 0A 01 61"))), "group skipped as a unit")
  -- proto3 defaults on decode, proto2 nothing
  d = pb.decode("t3.All", "")
  check(d.f_int32 == 0 and d.f_string == "" and d.f_bool == false and d.f_enum == "RED" and
    type(d.r_int32) == "table" and type(d.m_str_int) == "table" and d.f_item == nil and d.o_int == nil, "proto3 defaults")
  check(next(pb.decode("t2.P2", "")) == nil, "proto2 gets nothing")
  pb.option "use_default_values"
  d = pb.decode("t2.P2", "")
  check(d.a == 5 and d.s == "hi" and d.k == "B" and d.flag == true and d.d == 1.5, "proto2 [default=]")
  pb.option "use_default_metatable"
  d = pb.decode("t2.P2", "")
  check(rawget(d, "a") == nil and d.a == 5, "defaults as metatable")
  pb.option "no_default_values"
  check(next(pb.decode("t3.All", "")) == nil, "no_default_values")
  pb.option "auto_default_values"
  pb.option "decode_default_message"
  d = pb.decode("t2.Nest3", "")
  check(type(d.nest) == "table" and type(d.nest.nest) == "table" and type(d.nest.nest.nest) == "table", "decode_default_message")
  pb.option "no_decode_default_message"
  pb.option "decode_default_array"
  check(type(pb.decode("t2.P2", "").plain) == "table", "decode_default_array")
  pb.option "no_decode_default_array"
  local amt = pb.defaults "*array"
  d = pb.decode("t3.All", "\162\1\1\1\242\1\0")
  check(getmetatable(d.r_int32) == amt and getmetatable(d.m_str_int) == nil, "metatable of decoded arrays")
  pb.defaults("*array", nil)
  check(getmetatable(pb.decode("t3.All", "\162\1\1\1").r_int32) == nil, "array metatable off")
  local mmt = pb.defaults "*map"
  check(getmetatable(pb.decode("t3.All", "\242\1\0").m_str_int) == mmt, "metatable of decoded maps")
  pb.defaults("*map", nil)
  -- decode into a given table appends to its arrays
  local into = {r_int32 = {9}}
  check(pb.decode("t3.All", "\162\1\1\1", into) == into and same({9, 1}, into.r_int32), "decode into a table")
  -- enum and int64 options
  pb.option "enum_as_value"
  check(pb.decode("t3.All", "\112\2").f_enum == 2, "enum_as_value")
  check(pb.decode("t3.All", "").f_enum == 0, "enum default as value")
  pb.option "enum_as_name"
  check(pb.decode("t3.All", "\112\255\255\255\255\255\255\255\255\255\1").f_enum == "NEG", "negative enum")
  check(pb.decode("t3.All", "\112\9").f_enum == 9, "unknown enum number stays a number")
  local u = pb.encode("t3.All", {f_uint64 = UINT64_MAX, f_int64 = "#-1099511627776"})
  pb.option "int64_as_hexstring"
  d = pb.decode("t3.All", u)
  check(d.f_uint64 == "#0xFFFFFFFFFFFFFFFF" and d.f_int64 == "#-0x10000000000", "hex strings: " .. tostring(d.f_uint64) .. " " .. tostring(d.f_int64))
  pb.option "int64_as_number"
  d = pb.decode("t3.All", u)
  check(d.f_uint64 == 18446744073709551615 and d.f_uint64 > 0, "uint64 max stays positive as a number")
  check(d.f_int64 == -1099511627776, "int64 as number")
  check(pb.tohex(pb.encode("t3.All", {f_uint64 = d.f_uint64})) == "20 FF FF FF FF FF FF FF FF FF 01", "uint64 max as a number encodes back")
  pb.option "int64_as_string"
  check(pb.decode("t3.All", pb.encode("t3.All", {f_uint64 = 2^63})).f_uint64 == "#9223372036854775808", "2^63 as a number encodes as uint64")
  -- encode_order gives repeatable bytes in field order
  pb.option "encode_order"
  check(hex(pb.encode("t2.P2", {s = "x", a = 1, big = 2})) == "08 01 12 01 78 48 02", "encode_order")
  pb.option "no_encode_order"
  pb.option "encode_default_values"
  check(hex(pb.encode("t3.All", {f_int32 = 0})) == "28 00", "encode_default_values")
  pb.option "no_encode_default_values"
end)

section("errors", function()
  local function err(fn, ...)
    local ok, e = pcall(fn, ...)
    return not ok and tostring(e) or "no error"
  end
  local function has(e, s) check(e:find(s, 1, true), "want '" .. s .. "' in: " .. e) end
  has(err(pb.encode, "no.Such", {}), "type 'no.Such' does not exists")
  has(err(pb.decode, "no.Such", ""), "type 'no.Such' does not exists")
  has(err(pb.encode, "t2.Person", {name = 1}), "bad argument #2 to")
  has(err(pb.encode, "t2.Person", {name = 1}), "string expected for field 'name', got number")
  has(err(pb.encode, "t2.Person", {age = "x"}), "number/'#number' expected for field 'age', got string")
  has(err(pb.encode, "t3.All", {f_double = {}}), "number/'#number' expected for field 'f_double', got table")
  has(err(pb.encode, "t3.All", {f_enum = "foo"}), "can not encode unknown enum 'foo' at field 'f_enum'")
  has(err(pb.encode, "t3.All", {f_enum = true}), "number/string expected at enum field 'f_enum', got boolean")
  has(err(pb.encode, "t3.All", {f_item = 1}), "table expected at field 'f_item', got number")
  has(err(pb.encode, "t3.All", {r_int32 = true}), "table expected at field 'r_int32', got boolean")
  has(err(pb.encode, "t3.All", {m_str_int = {[1] = 1}}), "string expected for field 'key', got number")
  has(err(pb.encode, "t3.All", {f_int64 = 2^65}), "number has no integer representation")
  has(err(pb.encode, "t3.All", {f_int64 = -2^64}), "number has no integer representation")
  local P = "t2.Person"
  has(err(pb.decode, P, "\8\1"), "type mismatch for field 'name' at offset 2, bytes expected for type string, got varint")
  has(err(pb.decode, P, "\13\1\1\1\1"), "type mismatch for field 'name' at offset 2, bytes expected for type string, got 32bit")
  has(err(pb.decode, P, "\16\255"), "invalid varint value at offset 2")
  has(err(pb.decode, P, "\10\255"), "invalid bytes length: 0 (at offset 2)")
  has(err(pb.decode, P, "\10\10"), "unfinished bytes (len 10 at offset 3)")
  has(err(pb.decode, "t3.All", "\242\1\1"), "unfinished bytes")
  has(err(pb.decode, "t3.All", "\240\1\1"), "type mismatch for repeated field 'm_str_int' at offset 3, bytes expected for type message, got varint")
  has(err(pb.decode, "t3.All", "\61\1"), "invalid fixed32 value at offset 2")
  has(err(pb.decode, "t3.All", "\49\1"), "invalid fixed64 value at offset 2")
  has(err(pb.load, 1), "string/buffer/slice expected, got number")
  has(err(pb.option, "x"), "invalid option 'x'")
  has(err(pb.hook, "t2.Person", true), "function expected, got boolean")
  local ok, pos = pb.load "\16\255\255\1\10\2\18\3"
  check(ok == false and pos == 8, "load fails at offset 8: " .. tostring(pos))
  check(pb.load("\255") == true, "truncated top-level varint ends loading")
  local n, msg = pb.loadfile(TMP .. "/no/such/file")
  check(n == nil and msg:find("No such file", 1, true), "loadfile error")
end)

section("reflection", function()
  local name, base, kind = pb.type "t3.All"
  check(name == ".t3.All" and base == "All" and kind == "message", "pb.type")
  check(select(3, pb.type ".t3.All.MStrIntEntry") == "map", "map kind")
  check(select(3, pb.type "t3.Color") == "enum", "enum kind")
  check(pb.type "no.Such" == nil, "unknown type")
  local fname, num, ftype, def, label = pb.field("t2.P2", "a")
  check(fname == "a" and num == 1 and ftype == "int32" and def == "5" and label == "optional", "pb.field")
  check(select(5, pb.field("t2.P2", 7)) == "packed" and select(3, pb.field("t2.P2", "k")) == ".t2.Kind", "packed, enum type")
  local o1, o2 = select(6, pb.field("t3.All", "o_str"))
  check(o1 == "choice" and o2 == 0, "oneof info")
  check(select(5, pb.field("t3.All", "m_str_int")) == "repeated", "map label")
  local count = 0
  for n in pb.fields "t2.Person" do count = count + 1 end
  check(count == 2, "pb.fields")
  local values = {}
  for n, v in pb.fields "t3.Color" do values[n] = v end
  check(values.BLUE == 2 and values.NEG == -1, "enum values")
  check(pb.enum("t3.Color", 2) == "BLUE" and pb.enum("t3.Color", "GREEN") == 1 and pb.enum("t3.Color", 9) == nil, "pb.enum")
  local seen = 0
  for n, b, k in pb.types() do seen = seen + 1 end
  check(seen >= 10, "pb.types")
  check(pb.types()(nil, "not-exists") == nil, "types iterator with an unknown key")
  check(pb.defaults("t2.P2").a == 5, "pb.defaults")
  check(select(1, pb.typefmt "i") == "int32" and select(1, pb.typefmt "int32") == "i" and pb.typefmt "varint" == "v", "typefmt")
  check(pb.tohex("\10\3\1\2\3") == "0A 03 01 02 03" and pb.fromhex("0a-03 zz01") == "\10\3\1", "hex")
  check(pb.result("abcdef", 2, -2) == "bcde", "result")
end)

section("merging, placeholders and clear", function()
  local saved = pb.state()
  pb.state(nil)
  check(pb.type "t3.All" == nil, "fresh state is empty")
  -- descriptor for: message M { optional N n = 1; }  N not loaded yet
  local B = buffer
  local function str(num, s) return B.pack("vs", num * 8 + 2, s) end
  local function var(num, v) return B.pack("vv", num * 8, v) end
  local field = str(1, "n") .. var(3, 1) .. var(4, 1) .. var(5, 11) .. str(6, ".q.N")
  local msgM = str(1, "M") .. str(2, field)
  local file1 = str(2, "q") .. str(4, msgM)
  assert(pb.load(str(1, file1)))
  check(pb.type "q.N" ~= nil, "placeholder for a type not loaded yet")
  local fieldV = str(1, "v") .. var(3, 1) .. var(4, 1) .. var(5, 5)
  local file2 = str(2, "q") .. str(4, str(1, "N") .. str(2, fieldV))
  assert(pb.load(str(1, file2)))
  check(pb.tohex(pb.encode("q.M", {n = {v = 2}})) == "0A 02 08 02", "placeholder filled later")
  -- a second load merges: a new field is added
  local fieldW = str(1, "w") .. var(3, 2) .. var(4, 1) .. var(5, 9)
  assert(pb.load(str(1, str(2, "q") .. str(4, str(1, "N") .. str(2, fieldW)))))
  check(same({v = 1, w = "x"}, pb.decode("q.N", "\8\1\18\1x")), "merged fields")
  pb.clear("q.N", "w")
  check(same({v = 1}, pb.decode("q.N", "\8\1\18\1x")), "field cleared")
  pb.clear "q.N"
  check(pb.type "q.N" == nil, "type cleared")
  check(pb.tohex(pb.encode("q.M", {n = {v = 2}})) == "", "fields of a dead type are skipped")
  -- label and type left out, as writers that skip default values do: optional, and a double
  local fieldD = str(1, "d") .. var(3, 1)
  assert(pb.load(str(1, str(2, "q") .. str(4, str(1, "D") .. str(2, fieldD)))))
  check(pb.tohex(pb.encode("q.D", {d = 0.5})) == "09 00 00 00 00 00 00 E0 3F", "an absent type is a double")
  check(same({d = 0.5}, pb.decode("q.D", pb.encode("q.D", {d = 0.5}))), "an absent label is optional")
  -- a oneof index beyond the declared oneofs is no oneof
  local fieldO = str(1, "o") .. var(3, 3) .. var(4, 1) .. var(5, 5) .. B.pack("vv", 9 * 8, "#0xFFFFFFFFFFFFFFF0")
  assert(pb.load(str(1, str(2, "q") .. str(4, str(1, "N") .. str(2, fieldO)))))
  check(select("#", pb.field("q.N", "o")) == 5, "bad oneof index ignored")
  check(pb.tohex(pb.encode("q.N", {o = 1})) == "18 01", "field with a bad oneof index encodes")
  -- names may hold any byte
  assert(pb.load(str(1, str(2, "q") .. str(4, str(1, "a\0b") .. str(2, fieldV)))))
  local found
  for name in pb.types() do if name == ".q.a\0b" then found = pb.fields(name) ~= nil end end
  check(found and select(2, pb.type "q.a\0b") == "a\0b", "type name with a zero byte")
  pb.clear()
  check(pb.type "q.M" == nil, "clear everything")
  pb.state(saved)
  check(pb.type "t3.All" ~= nil, "state restored")
end)

section("hooks", function()
  pb.option "enable_hooks"
  pb.hook("t3.Item", function(t) return "item:" .. tostring(t.id) end)
  check(pb.decode("t3.All", pb.encode("t3.All", {f_item = {id = 4}})).f_item == "item:4", "decode hook")
  pb.hook("t3.Item", nil)
  pb.option "disable_hooks"
  pb.option "enable_enchooks"
  pb.encode_hook("t3.Item", function(s) if type(s) == "string" then return {id = tonumber(s)} end end)
  check(pb.tohex(pb.encode("t3.All", {f_item = "7"})) == "9A 01 02 08 07", "encode hook")
  pb.encode_hook("t3.Item", nil)
  pb.option "disable_enchooks"
end)

section("pack, unpack and the sub-modules", function()
  check(pb.tohex(pb.pack("t2.Person", "a", 3)) == "0A 01 61 10 03" or pb.tohex(pb.pack("t2.Person", "a", 3)) == "10 03 0A 01 61", "pack")
  local n, a = pb.unpack("t2.Person", "\10\1a\16\3")
  check(n == "a" and a == 3, "unpack")
  local b = buffer.new()
  check(pb.encode("t2.Person", {age = 1}, b) == b and #b == 2, "encode into a buffer")
  check(pb.tohex(buffer.pack("(vvv)", 1, 2, 3)) == "03 01 02 03", "buffer.pack")
  check(tostring(b):find("^pb.Buffer: ") ~= nil, "buffer tostring")
  check(same({age = 1}, pb.decode("t2.Person", b)), "decode a buffer")
  local s = slice.new("\8\150\1")
  local v1, v2 = s:unpack("vv")
  check(v1 == 8 and v2 == 150, "slice unpack")
  -- nested records: enter a length-delimited value, read inside it, leave again
  pb.option "encode_order"
  s = slice.new(pb.encode("t3.All", {f_item = {id = 5, name = "n"}, f_bool = true, f_uint32 = 3}))
  pb.option "no_encode_order"
  local tb, vb, tag = s:unpack("vvv")
  check(tb == 8 * 8 and vb == 1 and tag == 13 * 8 and s:level() == 1, "slice at the top")
  s:unpack("v")
  check(s:unpack("v") == 19 * 8 + 2, "record tag")
  s:enter()
  local t1, id, t2, name = s:unpack("vvvs")
  check(s:level() == 2 and id == 5 and name == "n" and s:unpack("v") == nil, "inside the record")
  s:leave()
  check(s:level() == 1 and s:unpack("v") == nil, "after the record")
  local ok, e = pcall(s.leave, s, 3)
  check(not ok and tostring(e):find("level (3) exceed max level 1", 1, true), "leave too far: " .. tostring(e))
  ok, e = pcall(slice.new("\255").enter, slice.new("\255"))
  check(not ok and tostring(e):find("bytes wireformat expected at offset 1", 1, true), "enter a non-record: " .. tostring(e))
  check(conv.encode_sint32(-1) == 1 and conv.decode_sint32(245) == -123 and conv.encode_uint32(-1) == 4294967295, "conv")
  check(conv.encode_int32(-1) == "#18446744073709551615", "conv int32 in string mode")
  check(conv.decode_double(conv.encode_double(1.25)) == 1.25, "conv double")
  check(type(pbio.read) == "function", "pb.io")
  pbio.dump(TMP .. "/dump.bin", "ab", b)
  check(pbio.read(TMP .. "/dump.bin") == "ab\16\1", "pb.io dump/read")
end)

io.write(string.format("%d checks, %d failures\n", checks, failures))
os.exit(failures == 0 and 0 or 1)
