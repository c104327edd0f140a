// protobuf.c's _env_register with arbitrary bytes as a FileDescriptorSet; whatever it
// accepts must then be usable: every type's fields are queried, written and read back.
#include "fuzz/PbcState.h"

// Registers the input through a Lua script, then decodes the same bytes as descriptors to learn
// which message and field names they declare. The second half picks a write call for a field from
// its type code modulo 128, serialises the message and reads the same field back from the result.
// Registration runs under pcall and a failed one ends the script early, while the later calls are
// unprotected, so a Lua error there is not swallowed by the script. Names get the package and a
// dot in front only where the package is present and not empty.
static const char* kScript = R"(
local c = require "protobuf.c"
local bytes = ...
local env = c._env_new()
local gc = c._gc(env)
local ok = pcall(c._env_register, env, bytes)
c._last_error(env)
if not ok then return end
-- The set also decodes as descriptors; walk the message names it declares.
local names = {}
local function cb(tn, b) return {tn, b} end
local set = {}
if not c._decode(env, cb, set, "google.protobuf.FileDescriptorSet", bytes) then return end
for _, file in ipairs(set.file or {}) do
  local f = {}
  if c._decode(env, cb, f, file[1], file[2]) then
    for _, m in ipairs(f.message_type or {}) do
      local msg = {}
      if c._decode(env, cb, msg, m[1], m[2]) and msg.name then
        names[#names + 1] = (f.package and f.package ~= "" and f.package .. "." or "") .. msg.name
        for _, fd in ipairs(msg.field or {}) do
          local fld = {}
          c._decode(env, cb, fld, fd[1], fd[2])
          names[#names + 1] = {names[#names], fld.name}
        end
      end
    end
  end
end
for _, n in ipairs(names) do
  if type(n) == "table" and n[2] then
    local code, tn = c._env_type(env, n[1], n[2])
    local w = c._wmessage_new(env, n[1])
    if code ~= 0 and w then
      local base = code % 128
      if base == 1 or base == 3 then c._wmessage_integer(w, n[2], 1)
      elseif base == 2 then c._wmessage_real(w, n[2], 1.5)
      elseif base == 5 or base == 9 then c._wmessage_string(w, n[2], "x")
      elseif base == 6 then c._wmessage_message(w, n[2])
      elseif base == 7 then c._wmessage_int64(w, n[2], "12345678")
      elseif base == 10 or base == 11 then c._wmessage_uint52(w, n[2], 3) end
      local out = c._wmessage_buffer_string(w)
      local m = c._rmessage_new(env, n[1], out)
      if m then
        c._rmessage_integer(m, n[2], 0)
        c._rmessage_string(m, n[2], 0)
        c._rmessage_message(m, n[2], 0)
        c._rmessage_delete(m)
      end
    end
    if w then c._wmessage_delete(w) end
  end
end
)";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The script picks the input up as its vararg, and the size goes along because the bytes may
    // hold zeros.
    runPbcScript(kScript, data, size);
    return 0;
}
