// protobuf.c against lua-cjson on one player-like record (ids, a name with Chinese text,
// 20 nested items, 30 integers, a bool, two doubles), side by side in one run, from Lua:
//   encode  — a Lua table through the writing message object (the test game's wrapper)
//   decode  — _decode of the top level (sub-messages stay lazy), and the same with every
//             sub-message expanded, which builds what cjson.decode builds
// and the client's other protobuf module, pb, on the same schema (the same descriptor set) and
// record. "ns_per_op" is the figure to compare.
#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
// Declared inside extern "C" so that the name links to the unmangled C symbol.
int luaopen_cjson(lua_State* L);
}

#include <cstdio>
#include <cstdlib>
#include <string>

#include "luamods/pb/pb.h"
#include "luamods/pbc/protobuf_c.h"

namespace {

// Reads the globals WRAPPER_DIR, PB and CJSON, so they must be set before it runs. The schema is
// written as a Lua table and encoded to a descriptor set by protobuf itself, and both modules load
// those same bytes. The scores run from -92081 (i = 1) to 137570 (i = 30), and the first 12 are
// negative; protobuf writes a negative int32 as a ten-byte varint, which adds to the encoded size.
// Results go into the globals BENCH, functions by name, and BYTES, sizes by module.
const char* kSetup = R"(
package.path = WRAPPER_DIR .. "/?.lua;" .. package.path
local protobuf = require "protobuf"
local cjson = CJSON
local function field(name, number, label, type, extra)
  local f = {name = name, number = number, label = "LABEL_" .. label, type = "TYPE_" .. type}
  for k, v in pairs(extra or {}) do f[k] = v end
  return f
end
local set = protobuf.encode("google.protobuf.FileDescriptorSet", {file = {{
  name = "bench.proto", package = "bench",
  message_type = {
    {name = "Item", field = {field("id", 1, "OPTIONAL", "INT32"), field("count", 2, "OPTIONAL", "INT32"),
                             field("name", 3, "OPTIONAL", "STRING")}},
    {name = "Player", field = {
      field("id", 1, "OPTIONAL", "INT64"), field("account", 2, "OPTIONAL", "INT64"),
      field("name", 3, "OPTIONAL", "STRING"),
      field("items", 4, "REPEATED", "MESSAGE", {type_name = ".bench.Item"}),
      field("scores", 5, "REPEATED", "INT32"), field("online", 6, "OPTIONAL", "BOOL"),
      field("x", 7, "OPTIONAL", "DOUBLE"), field("y", 8, "OPTIONAL", "DOUBLE")}},
  }}}})
protobuf.register(set)
-- the other protobuf module of the client, on the same schema and record
local pb = PB
assert(pb.load(set))
local player = {id = 1234567, account = 98765432101, name = "勇者アリス 玩家名字 Alice", items = {}, scores = {},
                online = true, x = 123.456, y = -987.125}
for i = 1, 20 do player.items[i] = {id = 1000 + i, count = i * 3, name = "道具" .. i} end
for i = 1, 30 do player.scores[i] = i * 7919 - 100000 end
local pbBytes = protobuf.encode("bench.Player", player)
local json = cjson.encode(player)
-- the decoders must give the record back
local back = protobuf.extract(protobuf.decode("bench.Player", pbBytes))
assert(back.name == player.name and #back.items == 20 and back.items[20].name == "道具20" and #back.scores == 30)
assert(cjson.decode(json).items[20].name == "道具20")
assert(pb.decode("bench.Player", pbBytes).items[20].name == "道具20")
BENCH = {
  pbc_encode = function() return protobuf.encode("bench.Player", player) end,
  pbc_decode_lazy = function() return protobuf.decode("bench.Player", pbBytes) end,
  pbc_decode_full = function() return protobuf.extract(protobuf.decode("bench.Player", pbBytes)) end,
  pb_encode = function() return pb.encode("bench.Player", player) end,
  pb_decode = function() return pb.decode("bench.Player", pbBytes) end,
  cjson_encode = function() return cjson.encode(player) end,
  cjson_decode = function() return cjson.decode(json) end,
}
BYTES = {pbc = #pbBytes, pb = #pb.encode("bench.Player", player), cjson = #json}
)";

// Setup runs on the first call only, and all benchmarks then share this state and its record.
lua_State* benchState() {
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        lua_pushcfunction(s, luaopen_protobuf_c);
        lua_call(s, 0, 0);
        lua_pushcfunction(s, luaopen_pb);
        lua_call(s, 0, 1);
        lua_setglobal(s, "PB");
        lua_pushcfunction(s, luaopen_cjson);
        lua_call(s, 0, 1);
        lua_setglobal(s, "CJSON");
        lua_pushstring(s, PBC_WRAPPER_DIR);
        lua_setglobal(s, "WRAPPER_DIR");
        // A failed assert in the script also ends up here, so a decoder that does not give the
        // checked fields back stops the program before anything is timed.
        if (luaL_dostring(s, kSetup) != 0) {
            std::fprintf(stderr, "bench_pbc setup: %s\n", lua_tostring(s, -1));
            std::exit(1);
        }
        return s;
    }();
    return L;
}

// `name` must be a key of BENCH, and its part before the first underscore must be a key of BYTES.
void runLua(benchmark::State& state, const char* name) {
    lua_State* L = benchState();
    lua_getglobal(L, "BENCH");
    lua_getfield(L, -1, name);
    // Index 2, above the BENCH table at 1. Being absolute, it still points at the function after
    // the loop pushes its copies.
    int fn = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, fn);
        // The protected call turns a Lua error into a skipped benchmark with the message as its
        // reason. The loop has to be left at once, and lua_settop below clears the message from
        // the stack.
        if (lua_pcall(L, 0, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
    lua_getglobal(L, "BYTES");
    // Cuts the name at its first underscore: "pbc_decode_lazy" gives "pbc" and "cjson_encode"
    // gives "cjson". The temporary string lives until the end of this statement, long enough for
    // the lookup.
    lua_getfield(L, -1, std::string(name).substr(0, std::string(name).find('_')).c_str());
    state.counters["bytes"] = lua_tonumber(L, -1);
    lua_settop(L, 0);
    // A full collection after the loop keeps one benchmark's garbage out of the next one's time.
    lua_gc(L, LUA_GCCOLLECT, 0);
}

// BENCHMARK registers functions that take only the state, so small wrappers like this one supply
// the key.
void BM_PbcEncode(benchmark::State& s) {
    runLua(s, "pbc_encode");
}
void BM_CjsonEncode(benchmark::State& s) {
    runLua(s, "cjson_encode");
}
void BM_PbcDecodeLazy(benchmark::State& s) {
    runLua(s, "pbc_decode_lazy");
}
// Includes the lazy decode, so the difference from BM_PbcDecodeLazy is the cost of expanding the
// sub-messages.
void BM_PbcDecodeFull(benchmark::State& s) {
    runLua(s, "pbc_decode_full");
}
void BM_PbEncode(benchmark::State& s) {
    runLua(s, "pb_encode");
}
// Decodes the bytes that protobuf encoded, not pb's own output, so both modules' decoders get
// identical input.
void BM_PbDecode(benchmark::State& s) {
    runLua(s, "pb_decode");
}
void BM_CjsonDecode(benchmark::State& s) {
    runLua(s, "cjson_decode");
}

}  // namespace

// The first benchmark to run also triggers the setup, but benchState is called before the timed
// loop, so its figure does not include it.
BENCHMARK(BM_PbcEncode);
BENCHMARK(BM_CjsonEncode);
BENCHMARK(BM_PbcDecodeLazy);
BENCHMARK(BM_PbcDecodeFull);
BENCHMARK(BM_PbEncode);
BENCHMARK(BM_PbDecode);
BENCHMARK(BM_CjsonDecode);
BENCHMARK_MAIN();
