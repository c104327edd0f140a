// Calls across the Lua boundary through the binding layer and through a hand-written
// raw C API binding, in one run: Lua -> native methods (on a class with properties and
// on one with methods only; one taking and giving a number), property reads (of a
// number and of a value type) and writes, and native -> Lua calls of a script function; and the two
// calls that bench/compare/run sets beside the other host's, on a class shaped as the engine's assets
// are. "ns_per_call" is the figure to compare; "allocs_per_call" counts C++ heap allocations during
// the timed loop.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "bench/support/LuaLoop.h"
#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/script/Binding.h"

namespace {

namespace es = engine::script;

// Many calls per iteration keep the benchmark loop's own overhead small beside the calls being
// measured.
constexpr int kCallsPerIteration = 1000;

// A value type: crosses as a copy in one userdata, as vectors and colours do.
struct Point {
    double x = 1, y = 2, z = 3;
};
struct Thing : std::enable_shared_from_this<Thing> {
    int value = 0;
    int speed = 1;
    Point where;
    void add(int n) { value += n; }
    double scaled(double x) const { return x * speed; }
};
struct PlainThing : std::enable_shared_from_this<PlainThing> {
    int value = 0;
    void add(int n) { value += n; }
};
// As a material and a sprite are: an asset with a base class, a float read by property id or by
// name (two overloads), and a rectangle read as a value.
struct Gauge : engine::Asset {
    float level = 2;
    engine::Rect area{0, 0, 32, 32};
    const engine::Rect& rect() const { return area; }
};

// ---- the raw binding ----------------------------------------------------------------

int rawAdd(lua_State* L) {
    // For raw:add(i) the userdata is argument 1 and i is argument 2. The check compares metatables
    // and raises a Lua error for any other type.
    auto* t = static_cast<Thing*>(luaL_checkudata(L, 1, "RawThing"));
    t->value += static_cast<int>(luaL_checkinteger(L, 2));
    return 0;
}

int rawScaled(lua_State* L) {
    auto* t = static_cast<Thing*>(luaL_checkudata(L, 1, "RawThing"));
    lua_pushnumber(L, luaL_checknumber(L, 2) * t->speed);
    return 1;
}

int rawPropIndex(lua_State* L) {
    auto* t = static_cast<Thing*>(luaL_checkudata(L, 1, "RawPropThing"));
    const char* key = luaL_checkstring(L, 2);
    if (std::strcmp(key, "speed") == 0) {
        lua_pushinteger(L, t->speed);
        return 1;
    }
    if (std::strcmp(key, "where") == 0) {
        new (lua_newuserdata(L, sizeof(Point))) Point(t->where);
        luaL_getmetatable(L, "RawPoint");
        lua_setmetatable(L, -2);
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    return 1;
}

// Userdata has no fields of its own, so Lua calls this for every assignment. Any key but speed
// raises an error, and luaL_error does not return.
int rawPropNewindex(lua_State* L) {
    auto* t = static_cast<Thing*>(luaL_checkudata(L, 1, "RawPropThing"));
    const char* key = luaL_checkstring(L, 2);
    if (std::strcmp(key, "speed") == 0) {
        t->speed = static_cast<int>(luaL_checkinteger(L, 3));
        return 0;
    }
    return luaL_error(L, "no member %s", key);
}

// Message handler for lua_pcall: takes the error message at index 1 and returns
// debug.traceback(message, 2). Level 2 starts the trace at the function that called this handler,
// leaving the handler itself out.
int rawTraceback(lua_State* L) {
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

lua_State* newRawState() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_newmetatable(L, "RawThing");
    lua_newtable(L);
    lua_pushcfunction(L, rawAdd);
    lua_setfield(L, -2, "add");
    lua_pushcfunction(L, rawScaled);
    lua_setfield(L, -2, "scaled");
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    new (lua_newuserdata(L, sizeof(Thing))) Thing;
    luaL_getmetatable(L, "RawThing");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "raw");

    luaL_newmetatable(L, "RawPoint");
    lua_pop(L, 1);

    luaL_newmetatable(L, "RawPropThing");
    lua_newtable(L);
    lua_pushcfunction(L, rawAdd);
    lua_setfield(L, -2, "add");
    lua_pushcclosure(L, rawPropIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, rawPropNewindex);
    lua_setfield(L, -2, "__newindex");
    lua_pop(L, 1);
    new (lua_newuserdata(L, sizeof(Thing))) Thing;
    luaL_getmetatable(L, "RawPropThing");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "rawProp");
    return L;
}

// ---- the layer ----------------------------------------------------------------------

struct LayerState {
    es::ScriptState state;
    LayerState() {
        state.beginClass<Thing>("Thing")
            .method<&Thing::add>("add")
            .method<&Thing::scaled>("scaled")
            .var<&Thing::speed>("speed")
            .var<&Thing::where>("where")
            .end();
        state.beginClass<Point>("Point").constructor<double, double, double>().var<&Point::x>("x").end();
        state.beginClass<PlainThing>("PlainThing").method<&PlainThing::add>("add").end();
        state.beginClass<engine::Object>("Object").end();
        state.beginClass<engine::Rect>("Rect").var<&engine::Rect::x>("x").end();
        state.beginClass<Gauge>("Gauge")
            .base<engine::Object>()
            .method<[](const Gauge& g, int) { return g.level; },
                    [](const Gauge& g, std::string_view) { return g.level; }>("GetFloat")
            .readonly<&Gauge::rect>("rect")
            .end();
        state.setGlobal("thing", std::make_shared<Thing>());
        state.setGlobal("plain", std::make_shared<PlainThing>());
        state.setGlobal("gauge", std::make_shared<Gauge>());
    }
};

// Runs a Lua loop of kCallsPerIteration calls per benchmark iteration.
void runLoop(benchmark::State& bench, lua_State* L, const char* body) {
    std::string code =
        std::string(
            "local raw, rawProp, thing, plain, gauge, Point = raw, rawProp, thing, plain, gauge, Point\n"
            "return function() local s = 0 for i = 1, ") +
        std::to_string(kCallsPerIteration) + " do " + body + " end return s end";
    const auto used = timeLuaLoop(bench, L, code, 3000);  // a long warm-up lets traces form
    long calls = static_cast<long>(bench.iterations()) * kCallsPerIteration;
    bench.counters["ns_per_call"] = benchmark::Counter(
        static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench.counters["allocs_per_call"] = static_cast<double>(used.news) / (calls ? calls : 1);
}

// The same loop through the layer and through the hand-written raw binding.
void layerLoop(benchmark::State& b, const char* body) {
    LayerState s;
    runLoop(b, s.state.lua(), body);
}
void rawLoop(benchmark::State& b, const char* body) {
    lua_State* L = newRawState();
    runLoop(b, L, body);
    lua_close(L);
}

void methodWithPropertiesLayer(benchmark::State& b) {
    layerLoop(b, "thing:add(i)");
}
void methodWithPropertiesRaw(benchmark::State& b) {
    rawLoop(b, "raw:add(i)");
}
void methodOnlyLayer(benchmark::State& b) {
    layerLoop(b, "plain:add(i)");
}
void methodOnlyRaw(benchmark::State& b) {
    rawLoop(b, "raw:add(i)");
}
void numberMethodLayer(benchmark::State& b) {
    layerLoop(b, "s = s + thing:scaled(i)");
}
void numberMethodRaw(benchmark::State& b) {
    rawLoop(b, "s = s + raw:scaled(i)");
}
void propertyReadLayer(benchmark::State& b) {
    layerLoop(b, "s = s + thing.speed");
}
void propertyReadRaw(benchmark::State& b) {
    rawLoop(b, "s = s + rawProp.speed");
}
void valuePropertyReadLayer(benchmark::State& b) {
    layerLoop(b, "local p = thing.where");
}
void valuePropertyReadRaw(benchmark::State& b) {
    rawLoop(b, "local p = rawProp.where");
}
void assetMethodLayer(benchmark::State& b) {
    layerLoop(b, "s = s + gauge:GetFloat(i)");
}
void assetValueReadLayer(benchmark::State& b) {
    layerLoop(b, "local r = gauge.rect");
}
// As sprites are moved from Lua: a new value made and written to a property.
void valuePropertyWriteLayer(benchmark::State& b) {
    layerLoop(b, "thing.where = Point.New(i, 2, 3)");
}
void propertyWriteLayer(benchmark::State& b) {
    layerLoop(b, "thing.speed = i");
}
void propertyWriteRaw(benchmark::State& b) {
    rawLoop(b, "rawProp.speed = i");
}

// s is local to the chunk but stays alive as an upvalue of target, so each call reads and writes
// it and does real work.
const char kTarget[] = "local s = 0 function target(x) s = s + x end";

void scriptFunctionLayer(benchmark::State& bench) {
    LayerState s;
    s.state.doString(kTarget, "bench");
    // The result is dereferenced without a check, so the script defining target must have run
    // first. f is declared after s and is therefore released before the state is destroyed.
    es::ScriptFunction f = *s.state.getFunction("target");
    for (int i = 0; i < 1000; ++i) f.call(0.5f);
    const auto before = heapcount::thisThread();
    for (auto _ : bench) {
        for (int i = 0; i < kCallsPerIteration; ++i) f.call(0.5f);
    }
    long calls = static_cast<long>(bench.iterations()) * kCallsPerIteration;
    bench.counters["ns_per_call"] = benchmark::Counter(
        static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench.counters["allocs_per_call"] =
        static_cast<double>((heapcount::thisThread() - before).news) / (calls ? calls : 1);
}

void scriptFunctionRaw(benchmark::State& bench) {
    lua_State* L = newRawState();
    luaL_dostring(L, kTarget);
    lua_pushcfunction(L, rawTraceback);
    // luaL_ref pops the value and returns a registry key, so each call fetches the handler and the
    // target by number instead of by name.
    int handler = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "target");
    int target = luaL_ref(L, LUA_REGISTRYINDEX);
    auto call = [&] {
        // The handler is pushed first and so sits at base + 1, the index passed to lua_pcall. The
        // call removes the function and its argument but leaves the handler. Resetting to base
        // drops it and keeps the stack from growing over millions of calls.
        int base = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
        lua_rawgeti(L, LUA_REGISTRYINDEX, target);
        lua_pushnumber(L, 0.5f);
        // Any error ends the run, so failed calls cannot be timed as if they had worked.
        if (lua_pcall(L, 1, 0, base + 1)) std::abort();
        lua_settop(L, base);
    };
    for (int i = 0; i < 1000; ++i) call();
    const auto before = heapcount::thisThread();
    for (auto _ : bench) {
        for (int i = 0; i < kCallsPerIteration; ++i) call();
    }
    long calls = static_cast<long>(bench.iterations()) * kCallsPerIteration;
    bench.counters["ns_per_call"] = benchmark::Counter(
        static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench.counters["allocs_per_call"] =
        static_cast<double>((heapcount::thisThread() - before).news) / (calls ? calls : 1);
    // Closing the state also frees both registry references, so they need no luaL_unref.
    lua_close(L);
}

}  // namespace

BENCHMARK(methodWithPropertiesLayer);
BENCHMARK(methodWithPropertiesRaw);
BENCHMARK(methodOnlyLayer);
BENCHMARK(methodOnlyRaw);
BENCHMARK(numberMethodLayer);
BENCHMARK(numberMethodRaw);
BENCHMARK(propertyReadLayer);
BENCHMARK(propertyReadRaw);
BENCHMARK(valuePropertyReadLayer);
BENCHMARK(valuePropertyReadRaw);
BENCHMARK(assetMethodLayer);
BENCHMARK(assetValueReadLayer);
BENCHMARK(valuePropertyWriteLayer);
BENCHMARK(propertyWriteLayer);
BENCHMARK(propertyWriteRaw);
BENCHMARK(scriptFunctionLayer);
BENCHMARK(scriptFunctionRaw);

BENCHMARK_MAIN();
