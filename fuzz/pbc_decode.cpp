// protobuf.c's _decode (with sub-messages decoded through the callback), message objects
// and pattern unpacking, all fed arbitrary bytes as a descriptor set message.
#include "fuzz/PbcState.h"

// Feeds the same bytes to protobuf.c as two message types, as a message object and as a pattern.
// cb decodes sub-messages by calling _decode with itself; it counts its nesting in depth, and at
// the 50th level it returns an empty table instead of going deeper.
static const char* kScript = R"(
local c = require "protobuf.c"
local bytes = ...
local env = c._env_new()
local gc = c._gc(env)
local depth = 0
local function cb(tn, b)
  depth = depth + 1
  local t = {}
  if depth < 50 then c._decode(env, cb, t, tn, b) end
  depth = depth - 1
  return t
end
c._decode(env, cb, {}, "google.protobuf.FileDescriptorSet", bytes)
c._decode(env, cb, {}, "google.protobuf.FieldDescriptorProto", bytes)
c._last_error(env)
local m = c._rmessage_new(env, "google.protobuf.SourceCodeInfo", bytes)
if m then
  c._add_rmessage(gc, m)
  for i = 0, c._rmessage_size(m, "location") - 1 do
    local loc = c._rmessage_message(m, "location", i)
    if loc then
      for k = 0, c._rmessage_size(loc, "path") - 1 do c._rmessage_integer(loc, "path", k) end
      c._rmessage_string(loc, "leading_comments", 0)
    end
  end
end
local p = c._pattern_new(env, "google.protobuf.FieldDescriptorProto", "@name %s number %d label %d options %s")
c._add_pattern(gc, p)
c._pattern_unpack(p, "simm", 4, bytes)
)";

// Each input runs the script from the start in a new state; a Lua error skips the remaining steps
// for that input only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runPbcScript(kScript, data, size);
    return 0;
}
