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

io.write(string.format("%d checks, %d failures\n", checks, failures))
os.exit(failures == 0 and 0 or 1)
