// Arbitrary bytes to pb.load (into a fresh database) and to pb.decode of a schema with every
// field kind, under changing options. Whatever decodes must encode again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

#include "luamods/pb/pb.h"

namespace {

// Runs every input through one long-lived Lua state, where the first byte modulo 5 picks a mode
// and the rest is the data. This chunk runs once with the pb module and the schema, and returns
// the function kept for all inputs. Mode 0 loads the data into an empty database and then restores
// the saved one, which the other modes need for their types. Modes 1 to 4 set options, decode and
// encode again; an error leaving the function traps.
const char kDriver[] = R"lua(
local pb, set = ...
assert(pb.load(set))
local options = {
  {"int64_as_number", "enum_as_name", "auto_default_values"},
  {"int64_as_string", "enum_as_value", "use_default_values", "decode_default_array"},
  {"int64_as_hexstring", "enum_as_name", "use_default_metatable", "decode_default_message"},
  {"int64_as_number", "enum_as_value", "no_default_values", "encode_order"},
}
return function(mode, data)
  if mode == 0 then
    local saved = pb.state()
    pb.state(nil)
    local ok = pb.load(data)
    assert(ok == true or ok == false)
    for name in pb.types() do
      for f in pb.fields(name) do end
      pcall(pb.decode, name, data)
    end
    pb.state(saved)
    return
  end
  for _, o in ipairs(options[mode]) do pb.option(o) end
  local ty = (mode % 2 == 0) and "t2.P2" or "t3.All"
  local ok, t = pcall(pb.decode, ty, data)
  if ok then
    if mode == 3 then setmetatable(t, nil) end
    local eok, err = pcall(pb.encode, ty, t)
    if not eok and not tostring(err):find("unknown enum", 1, true) then error("re-encode failed: " .. tostring(err)) end
  else
    assert(type(t) == "string")
  end
end
)lua";

lua_State* state() {
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        FILE* f = std::fopen(PB_FUZZ_SET, "rb");
        if (!f) std::abort();
        static char set[1 << 16];
        size_t n = std::fread(set, 1, sizeof set, f);
        std::fclose(f);
        // The size leaves out the terminating zero, which Lua would otherwise read as part of the
        // chunk.
        if (luaL_loadbuffer(s, kDriver, sizeof kDriver - 1, "driver") != 0) std::abort();
        lua_pushcfunction(s, luaopen_pb);
        // The compiled chunk waits below on the stack. The module lands above it and the schema
        // bytes above that, so the next call passes them as pb and set.
        lua_call(s, 0, 1);
        lua_pushlstring(s, set, n);
        if (lua_pcall(s, 2, 1, 0) != 0) std::abort();
        lua_setfield(s, LUA_REGISTRYINDEX, "fuzz.run");
        return s;
    }();
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    lua_State* L = state();
    lua_getfield(L, LUA_REGISTRYINDEX, "fuzz.run");
    // A first byte of 7 gives mode 2: the second option list and type t2.P2.
    lua_pushinteger(L, data[0] % 5);
    lua_pushlstring(L, reinterpret_cast<const char*>(data + 1), size - 1);
    if (lua_pcall(L, 2, 0, 0) != 0) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        __builtin_trap();
    }
    // The state outlives the input, so garbage is collected a step at a time between runs.
    lua_gc(L, LUA_GCSTEP, 100);
    return 0;
}
