// Building and parsing a 20-field server body from Lua: with GameLib.socket.ByteArray,
// and with the same fields packed by Lua's own string functions (string.char and
// string.byte with arithmetic), in one run. "ns_per_field" is the figure to compare.
// Both builders must give identical bytes, or the benchmark reports an error.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/script/ScriptState.h"
#include "shell/script/register/ShellBindings.h"

namespace {

namespace es = engine::script;

// Each benchmark call loads one Lua script into a new ScriptState and times a closure from it that
// builds or parses 100 bodies. Four thin entry points pick the Lua function by name and the mode
// by a flag; run() checks that both implementations agree, fetches the closure, warms it up, times
// it and scales the result to one field. C++ reaches the script through global names and fixed
// counts, so checkSame, loop, the four function names and the 100 in the script's loops have to
// change together with the code here.
constexpr int kBodiesPerIteration = 100;
// The sum 4 + 2 + 4 + 5 + 3 + 2 of the mix below. It only scales the counter, so a field added to
// the script must be counted here too or ns_per_field is wrong.
constexpr int kFieldsPerBody = 20;

// 4 bytes, 2 booleans, 4 shorts, 5 ints, 3 numbers, 2 strings.
constexpr const char* kCode = R"lua(
local BA = GameLib.socket.ByteArray
local char, byte, floor, concat = string.char, string.byte, math.floor, table.concat
local name, greeting = "player_0042", "hello there"

function buildByteArray(i)
    local b = BA.New()
    b:writeByte(1) b:writeByte(i % 100) b:writeByte(-3) b:writeByte(200)
    b:writeBoolean(true) b:writeBoolean(false)
    b:writeShort(1001) b:writeShort(-2) b:writeShort(i % 30000) b:writeShort(40000)
    b:writeInt(123456) b:writeInt(-1) b:writeInt(i) b:writeInt(7) b:writeInt(2000000000)
    b:writeNumber(1700000000123) b:writeNumber(-5) b:writeNumber(i * 1000)
    b:writeString(name) b:writeString(greeting)
    return b:getSendBytes()
end

function parseByteArray(body)
    local b = BA.New()
    b:loadBytes(body, 0)
    local s = b:readByte() + b:readUByte() + b:readByte() + b:readUByte()
    if b:readBoolean() then s = s + 1 end
    if b:readBoolean() then s = s + 1 end
    s = s + b:readShort() + b:readShort() + b:readShort() + b:readUShort()
    s = s + b:readInt() + b:readInt() + b:readInt() + b:readInt() + b:readUInt()
    s = s + b:readNumber() + b:readNumber() + b:readNumber()
    return s + #b:readString() + #b:readString()
end

-- The same wire format by hand.
local function u8(v) return char(v % 256) end
local function i16(v) v = v % 65536 return char(v % 256, floor(v / 256)) end
local function i32(v)
    v = v % 4294967296
    return char(v % 256, floor(v / 256) % 256, floor(v / 65536) % 256, floor(v / 16777216))
end
local function i64(v)
    v = v >= 0 and floor(v) or -floor(-v)
    return i32(v % 4294967296) .. i32(floor(v / 4294967296))
end
local function str(s) return i16(#s) .. s end

function buildLua(i)
    return concat {
        u8(1), u8(i % 100), u8(-3), u8(200),
        u8(1), u8(0),
        i16(1001), i16(-2), i16(i % 30000), i16(40000),
        i32(123456), i32(-1), i32(i), i32(7), i32(2000000000),
        i64(1700000000123), i64(-5), i64(i * 1000),
        str(name), str(greeting),
    }
end

-- Readers made once, over a body and a position kept beside them.
local body, p
local function u8() local a = byte(body, p) p = p + 1 return a end
local function s8() local a = u8() return a >= 128 and a - 256 or a end
local function u16() local a, b = byte(body, p, p + 1) p = p + 2 return a + b * 256 end
local function s16() local v = u16() return v >= 32768 and v - 65536 or v end
local function u32()
    local a, b, c, d = byte(body, p, p + 3)
    p = p + 4
    return a + b * 256 + c * 65536 + d * 16777216
end
local function s32() local v = u32() return v >= 2147483648 and v - 4294967296 or v end
local function s64() local lo = u32() return lo + s32() * 4294967296 end
local function text() local n = s16() local t = body:sub(p, p + n - 1) p = p + n return t end

function parseLua(b)
    body, p = b, 1
    local s = s8() + u8() + s8() + u8()
    if u8() ~= 0 then s = s + 1 end
    if u8() ~= 0 then s = s + 1 end
    s = s + s16() + s16() + s16() + u16()
    s = s + s32() + s32() + s32() + s32() + u32()
    s = s + s64() + s64() + s64()
    return s + #text() + #text()
end

local bodies = {}
for i = 1, 100 do bodies[i] = buildLua(i) end

function checkSame()
    for i = 1, 100 do
        assert(buildByteArray(i) == buildLua(i), "the two builders differ")
        assert(parseByteArray(bodies[i]) == parseLua(bodies[i]), "the two parsers differ")
    end
end

function loop(f, parse)
    return function()
        local s = 0
        for i = 1, 100 do
            local r = f(parse and bodies[i] or i)
            s = s + (parse and r or #r)
        end
        return s
    end
end
)lua";

// The binding has to be registered before the script runs, because the script's first statement
// already indexes GameLib.socket.ByteArray.
struct BenchState {
    es::ScriptState state;
    BenchState() {
        LuaFramework::registerByteArray(state);
        state.doString(kCode, "bench");
    }
};

// The library may call a benchmark several times while it settles on an iteration count; each call
// gets its own state and repeats the check and the warm-up, all outside the timed loop.
void run(benchmark::State& bench, const char* function, bool parse) {
    BenchState s;
    lua_State* L = s.state.lua();
    try {
        s.state.doString("checkSame()", "check");
        // For "parseLua" and true this runs "__loop = loop(parseLua, true)". With true the closure
        // passes the prebuilt bodies[i] and adds up the parsed sums; with false it passes i and
        // adds up the lengths of the built strings.
        s.state.doString(std::string("__loop = loop(") + function + ", " + (parse ? "true" : "false") + ")",
                         "loop");
    } catch (const std::exception& e) {
        // Returning before the timing loop leaves only the error in the report, with no figure for
        // builders or parsers that disagree.
        bench.SkipWithError(e.what());
        return;
    }
    lua_getglobal(L, "__loop");
    // luaL_ref pops the closure and returns an integer key, so the timed calls skip the lookup by
    // global name.
    int loop = luaL_ref(L, LUA_REGISTRYINDEX);
    // On success the stack ends at the height it started from. On failure the error message stays
    // on top, where the timing loop reads it.
    auto once = [&] {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        if (lua_pcall(L, 0, 1, 0)) return false;
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return true;
    };
    for (int warm = 0; warm < 300; ++warm) once();  // lets traces form
    for (auto _ : bench) {
        if (!once()) {
            // The message is the one once() left on the stack. A range-for over the state does not
            // end by itself after SkipWithError, hence the break.
            bench.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    const double fields = static_cast<double>(bench.iterations()) * kBodiesPerIteration * kFieldsPerBody;
    // Rate plus invert gives time divided by fields: 1,000 iterations are 2,000,000 fields, so 0.2
    // s comes out as 1e-7 s, or 100 ns per field.
    bench.counters["ns_per_field"] =
        benchmark::Counter(fields, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BuildByteArray(benchmark::State& bench) {
    run(bench, "buildByteArray", false);
}
void BM_BuildLuaStrings(benchmark::State& bench) {
    run(bench, "buildLua", false);
}
// Both parsers read the same bodies, made by buildLua while the script loaded, so no building is
// timed here.
void BM_ParseByteArray(benchmark::State& bench) {
    run(bench, "parseByteArray", true);
}
void BM_ParseLuaStrings(benchmark::State& bench) {
    run(bench, "parseLua", true);
}

BENCHMARK(BM_BuildByteArray);
BENCHMARK(BM_BuildLuaStrings);
BENCHMARK(BM_ParseByteArray);
BENCHMARK(BM_ParseLuaStrings);

}  // namespace

BENCHMARK_MAIN();
