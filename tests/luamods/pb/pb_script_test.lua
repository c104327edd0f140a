-- pb called the way scripts written for the widely used module of this name call it; run by
-- a stock luajit / lua5.1 with the loadable module and by the test host with the linked one.
-- args: descriptor-set proto-dir oracle.py python3 protoc tmpdir
local SET = arg[1]
local pb = require "pb"
local buffer, slice, conv, unsafe = require "pb.buffer", require "pb.slice", require "pb.conv", require "pb.unsafe"

local failures, checks = 0, 0
local function check(cond, msg)
  checks = checks + 1
  if not cond then
    failures = failures + 1
    io.stderr:write("FAIL: ", msg, "\n")
  end
end
local function section(name, fn)
  local ok, err = pcall(fn)
  check(ok, name .. ": " .. tostring(err))
end
local function err(fn, ...)
  local ok, e = pcall(fn, ...)
  return not ok and tostring(e) or "no error"
end
local function has(e, s, what) check(e:find(s, 1, true), (what or "") .. ": want '" .. s .. "' in: " .. e) end

local f = assert(io.open(SET, "rb"))
assert(pb.load(f:read("*a")))
f:close()

section("unsafe calls with a NULL pointer raise", function()
  local null = unsafe.touserdata(nil)
  for _, c in ipairs {
    {"slice", function() return unsafe.slice(null, 10) end, "bad argument #1"},
    {"slice, length 0", function() return unsafe.slice(null, 0) end, "bad argument #1"},
    {"load", function() return unsafe.load(null, 10) end, "bad argument #1"},
    {"decode", function() return unsafe.decode("t2.Person", null, 10) end, "bad argument #2"},
  } do
    local e = err(c[2])
    has(e, c[3], c[1])
    has(e, "userdata expected, got NULL pointer", c[1])
  end
  local p, n = unsafe.touserdata("\10\1a")
  has(err(unsafe.slice, p, -1), "bad argument #2", "negative length")
  check(unsafe.decode("t2.Person", p, n).name == "a", "a real pointer still decodes")
end)

section("buffer '#' length mark", function()
  -- the mark is the buffer's length before the sub-message: its bytes get their length
  local b = buffer.new()
  b:pack("v", 19 * 8 + 2)
  local m = #b
  pb.encode("t3.Item", {id = 5}, b)
  b:pack("#", m)
  check(pb.tohex(b:result()) == "9A 01 02 08 05", "length inserted before the sub-message: " .. pb.tohex(b:result()))
  check(pb.decode("t3.All", b:result()).f_item.id == 5, "the record decodes")
  for _, c in ipairs {
    {"", 0, "00"},                           -- mark at the end: an empty value
    {"abc", 0, "03 61 62 63"},               -- from the start
    {"abc", 1, "61 02 62 63"},
    {string.rep("x", 200), 199, string.rep("78 ", 199) .. "01 78"},
    {string.rep("x", 130), 0, "82 01 " .. string.rep("78 ", 129) .. "78"}, -- a 2-byte length
  } do
    local got = pb.tohex(buffer.new(c[1]):pack("#", c[2]):result())
    check(got == c[3], "mark " .. c[2] .. " over " .. #c[1] .. " bytes: " .. got)
  end
  for _, mark in ipairs {4, -1} do
    has(err(buffer.pack, buffer.new("abc"), "#", mark), "encode bytes failed", "mark " .. mark)
  end
  check(pb.tohex(buffer.pack("v#", 1, 0)) == "01 01", "mark on the module's pack")
end)

section("slice reset", function()
  local s = slice.new("\8\1")
  check(s:reset() == s and #s == 0 and s:unpack("v") == nil, "reset() empties")
  check(s:reset("\8\150\1") == s, "reset(data) returns the same slice")
  local a, b = s:unpack("vv")
  check(a == 8 and b == 150 and #s == 0, "reset(data) reads the new bytes")
  s:reset("abcdef", 2, 4)
  check(s:result() == "bcd", "reset(data, i, j): " .. s:result())
  -- inside a record, reset starts over at the top
  s:reset("\10\2\8\5")
  s:unpack("v")
  s:enter()
  s:reset(buffer.new("\8\7"))
  check(s:level() == 1 and select(2, s:unpack("vv")) == 7, "reset from a buffer, at the top again")
  s:reset(s)
  check(#s == 0, "reset with its own remaining bytes")
  s:reset("xyz")
  s:reset(s)
  check(s:result() == "xyz", "reset from itself keeps its bytes")
  s:delete()
  check(#s == 0, "delete empties")
end)

section("default metatables", function()
  pb.option "use_default_metatable"
  local d = pb.decode("t3.All", "")
  for _, name in ipairs {"r_int32", "r_item", "m_str_int"} do
    check(type(rawget(d, name)) == "table" and next(d[name]) == nil, name .. " reads as {}")
  end
  check(rawget(d, "f_int32") == nil and d.f_int32 == 0 and d.f_enum == "RED", "scalars come from the metatable")
  check(rawget(pb.decode("t2.P2", ""), "plain") == nil, "proto2 arrays still follow decode_default_array")
  pb.option "auto_default_values"
  -- a table given for "*array" / "*map" is the metatable of what decode makes
  for _, c in ipairs {{"*array", "r_int32", "\162\1\1\1"}, {"*map", "m_str_int", "\242\1\0"}} do
    local mt = {__index = function() return "mt" end}
    pb.defaults(c[1], mt)
    local t = pb.decode("t3.All", c[3])
    check(getmetatable(t[c[2]]) == mt and t[c[2]].other == "mt", c[1] .. " installs the given table")
    check(pb.defaults(c[1], nil) == mt, c[1] .. ": the old one is returned")
    check(getmetatable(pb.decode("t3.All", c[3])[c[2]]) == nil, c[1] .. " off")
  end
  has(err(pb.defaults, "*array", 1), "table expected", "*array with a number")
end)

section("slice functions", function()
  local s = slice.new("\10\3\8\1\2")
  for _, c in ipairs {
    {"tohex", s:tohex(), "0A 03 08 01 02"},
    {"tohex range", s:tohex(2, 3), "03 08"},
    {"result", s:result(), "\10\3\8\1\2"},
    {"result range", s:result(-2), "\1\2"},
    {"fromhex", slice.fromhex("08 96 01"):result(), "\8\150\1"},
    {"fromhex range", slice.fromhex("xx0801", 3):result(), "\8\1"},
    {"unpack a string", select(2, slice.unpack("\8\150\1", "vv")), 150},
    {"unpack a buffer", select(2, slice.unpack(buffer.new("\8\150\1"), "v@")), 2},
    {"unpack a slice", slice.unpack(slice.new("\5"), "v"), 5},
  } do
    check(c[2] == c[3], c[1] .. ": " .. tostring(c[2]))
  end
  check(s:fromhex("0102") == s and s:result() == "\1\2", "s:fromhex gives s the bytes")
  has(err(slice.unpack, true, "v"), "string/buffer/slice expected, got boolean", "unpack of a boolean")
  -- leave: at the top it stays there; n levels up to the one the slice is at
  s = slice.new("\10\4\10\2\8\1")
  check(select(2, s:leave()) == 1 and s:level() == 1, "leave at the top")
  s:unpack("v"); s:enter(); s:unpack("v"); s:enter()
  check(s:level() == 3 and select(2, s:unpack("vv")) == 1, "two levels down")
  local _, lvl = s:leave(3)
  check(lvl == 1 and s:level() == 1 and #s == 0, "leave(level) goes to the top: " .. lvl)
  s:reset("\10\2\8\1"); s:unpack("v"); s:enter()
  check(select(2, s:leave(2)) == 1, "leave(2) from level 2")
  s:enter(1, 2)
  has(err(s.leave, s, 3), "level (3) exceed max level 2", "leave past the top")
end)

section("pb.State methods", function()
  local mine = pb.state()
  check(type(mine.setdefault) == "function", "states have setdefault")
  check(unsafe.use "global" == false and pb.state() == mine, "no default state yet")
  mine:setdefault()
  check(pb.state(nil) == mine, "pb.state(nil) returns the state before")
  local other = pb.state()
  check(other ~= mine and pb.type "t3.All" == nil, "a fresh state")
  check(unsafe.use "global" == true and pb.state() == mine and pb.type "t3.All" ~= nil, "use global")
  check(unsafe.use "local" == true and pb.state() == other, "use local again")
  pb.state(mine)
  has(err(mine.setdefault, 1), "bad argument #1", "setdefault of a number")
end)

section("hooks of pack and unpack fields", function()
  pb.option "enable_hooks"
  pb.option "enable_enchooks"
  local top = 0
  pb.hook("t3.Item", function(t) return "item " .. t.id end)
  pb.encode_hook("t3.Item", function(v) if type(v) == "number" then return {id = v} end end)
  pb.hook("t3.All", function() top = top + 1 end)
  pb.encode_hook("t3.All", function() top = top + 1 end)
  local fields = {}
  for name, num in pb.fields "t3.All" do fields[#fields + 1] = num end
  table.sort(fields)
  local args = {}
  for i, num in ipairs(fields) do if num == 19 then args[i] = 7 end end
  local bytes = pb.pack("t3.All", unpack(args, 1, #fields))
  check(pb.tohex(bytes) == "9A 01 02 08 07", "encode hook of a packed field: " .. pb.tohex(bytes))
  local values = {pb.unpack("t3.All", bytes)}
  local at
  for i, num in ipairs(fields) do if num == 19 then at = i end end
  check(values[at] == "item 7", "decode hook of an unpacked field: " .. tostring(values[at]))
  check(top == 0, "the hooks of the packed type itself do not run")
  check(pb.decode("t3.All", bytes).f_item == "item 7" and top == 1, "decode runs both")
  pb.hook("t3.Item", nil); pb.encode_hook("t3.Item", nil)
  pb.hook("t3.All", nil); pb.encode_hook("t3.All", nil)
  pb.option "disable_hooks"
  pb.option "disable_enchooks"
end)

section("pb.conv keeps the sign of 64-bit patterns in number mode", function()
  pb.option "int64_as_number"
  for _, c in ipairs {
    {"encode_int32(-1)", conv.encode_int32(-1), -1},
    {"decode_int32(2^32-1)", conv.decode_int32(4294967295), -1},
    {"encode_int32(-2^31)", conv.encode_int32(-2147483648), -2147483648},
    {"encode_int32(5)", conv.encode_int32(5), 5},
    {"encode_sint64(-2^62-1)", conv.encode_sint64(-2^62 - 1), 2^63 + 1},
    {"encode_double(-2)", conv.encode_double(-2), -4611686018427387904},
    {"decode_double(encode_double(-2))", conv.decode_double(conv.encode_double(-2)), -2},
  } do
    check(c[2] == c[3], c[1] .. ": " .. tostring(c[2]))
  end
  pb.option "int64_as_string"
  check(conv.encode_int32(-1) == "#18446744073709551615" and conv.encode_double(-2) == "#13835058055282163712",
    "the string modes keep the unsigned form")
end)

section("enums are read in 64 bits", function()
  local big = buffer.pack("vv", 14 * 8, "#1099511627776")
  local neg = buffer.pack("vv", 14 * 8, "#-3")
  for _, c in ipairs {
    {"int64_as_string", big, "#1099511627776"},
    {"int64_as_hexstring", big, "#0x10000000000"},
    {"int64_as_number", big, 1099511627776},
    {"int64_as_string", neg, -3},
  } do
    pb.option(c[1])
    local got = pb.decode("t3.All", c[2]).f_enum
    check(got == c[3], c[1] .. ": " .. tostring(got))
    check(pb.encode("t3.All", {f_enum = got}) == c[2], c[1] .. ": encodes back")
  end
  pb.option "int64_as_string"
  pb.option "enum_as_value"
  check(pb.decode("t3.All", "\112\2").f_enum == 2, "enum_as_value")
  pb.option "enum_as_name"
  -- aliases: every name encodes; a number decodes to the name declared first
  check(pb.encode("t3.Aliased", {a = "UNO"}) == "\8\1" and pb.encode("t3.Aliased", {a = "ONE"}) == "\8\1", "aliases encode")
  check(pb.decode("t3.Aliased", "\8\1").a == "ONE" and pb.enum("t3.Alias", 1) == "ONE", "the first name wins")
  check(pb.enum("t3.Alias", "UNO") == 1, "pb.enum of an alias")
end)

section("error texts", function()
  local P = "t2.Person"
  for _, c in ipairs {
    {conv.encode_int32, {"foo"}, "integer format error: 'foo'"},
    {conv.encode_sint64, {"@xyz"}, "integer format error: '@xyz'"},
    {conv.encode_int32, {true}, "bad argument #1 to '?' (number/string expected, got boolean)"},
    {buffer.pack, {"v", "foo"}, "integer format error: 'foo'"},
    {buffer.pack, {"d", {}}, "number/string expected, got table"},
    {buffer.pack, {"i", "foo"}, "number/'#number' expected for type 'int32', got string"},
    {pb.encode, {P, {age = "foo"}}, "bad argument #2 to '?' (number/'#number' expected for field 'age', got string)"},
    {pb.decode, {"no.Such"}, "bad argument #1 to '?' (type 'no.Such' does not exists)"},
    {pb.defaults, {"no.Such"}, "bad argument #1 to '?' (type not found)"},
    {pb.load, {true}, "bad argument #1 to '?' (string/buffer/slice expected, got boolean)"},
    {pb.state, {1}, "bad argument #1"},
    {slice.new, {1}, "bad argument #1 to '?' (string/buffer/slice expected, got number)"},
  } do
    has(err(c[1], unpack(c[2])), c[3])
  end
  -- offsets count from the start of the message being read
  for _, c in ipairs {
    {"10 FF", "invalid varint value at offset 2"},
    {"9A 01 02 08 FF", "invalid varint value at offset 2"},        -- in f_item
    {"9A 01 05 12 01 78 08 FF", "invalid varint value at offset 5"}, -- in f_item, past a string
    {"9A 01 02 0A 01", "type mismatch for field 'id' at offset 2"},
    {"F2 01 02 10 FF", "invalid varint value at offset 2"},        -- in a map entry
    {"A2 01 03 01 02 FF", "invalid varint value at offset 3"},     -- in a packed record
    {"E2 01 04 08 01 08 FF", "invalid varint value at offset 4"},  -- in an r_item
  } do
    has(err(pb.decode, c[1]:find("^10") and P or "t3.All", pb.fromhex(c[1])), c[2], c[1])
  end
end)

io.write(string.format("%d checks, %d failures\n", checks, failures))
os.exit(failures == 0 and 0 or 1)
