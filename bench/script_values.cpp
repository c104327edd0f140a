// Value types returned to Lua (Vector3 arithmetic, transform.position, Vector3.New)
// through the binding layer and through a hand-written raw userdata holding the same
// value, in one run. "ns_per_op" is the figure to compare. "cpp_new_per_op" counts
// operator new during the timed loop; "heap_blocks_per_op" counts every new block
// from malloc, calloc and realloc — on PUC Lua that includes the Lua heap, so the raw
// side shows the userdata's own block there (LuaJIT keeps its heap off malloc).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "bench/support/LuaLoop.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/script/Binding.h"
#include "engine/script/bind/EngineBindings.h"

namespace {

namespace es = engine::script;
using engine::Vec3;

constexpr int kOpsPerIteration = 1000;

// ---- the raw binding: a userdata that is the value ----------------------------------

void pushRawVec(lua_State* L, Vec3 v) {
    new (lua_newuserdata(L, sizeof(Vec3))) Vec3(v);
    luaL_getmetatable(L, "RawVec3");
    lua_setmetatable(L, -2);
}

int rawAdd(lua_State* L) {
    auto* a = static_cast<Vec3*>(luaL_checkudata(L, 1, "RawVec3"));
    auto* b = static_cast<Vec3*>(luaL_checkudata(L, 2, "RawVec3"));
    pushRawVec(L, *a + *b);
    return 1;
}

int rawNew(lua_State* L) {
    pushRawVec(L, Vec3(static_cast<float>(luaL_checknumber(L, 1)), static_cast<float>(luaL_checknumber(L, 2)),
                       static_cast<float>(luaL_checknumber(L, 3))));
    return 1;
}

// A transform stand-in whose "position" reads the scene object's real transform.
int rawTransformIndex(lua_State* L) {
    auto* t = *static_cast<engine::Transform**>(luaL_checkudata(L, 1, "RawTransform"));
    if (std::strcmp(luaL_checkstring(L, 2), "position") == 0) {
        pushRawVec(L, t->position());
        return 1;
    }
    return 0;
}

void openRaw(lua_State* L, engine::Transform* transform) {
    luaL_newmetatable(L, "RawVec3");
    lua_pushcfunction(L, rawAdd);
    lua_setfield(L, -2, "__add");
    lua_pop(L, 1);
    lua_pushcfunction(L, rawNew);
    lua_setglobal(L, "RawVec3New");
    luaL_newmetatable(L, "RawTransform");
    lua_pushcfunction(L, rawTransformIndex);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    *static_cast<engine::Transform**>(lua_newuserdata(L, sizeof(engine::Transform*))) = transform;
    luaL_getmetatable(L, "RawTransform");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "rawTransform");
}

// ---- one state with both bindings ---------------------------------------------------

struct Fixture {
    engine::Engine engine{engine::EngineOptions::manual(1)};
    es::ScriptState state;
    Fixture() {
        es::registerEngineClasses(state);
        engine::GameObject* go = engine::GameObject::create("bench");
        go->transform()->setPosition({1, 2, 3});
        openRaw(state.lua(), go->transform());
        state.doString(R"lua(
            a, b = Engine.Vector3.New(1, 2, 3), Engine.Vector3.New(4, 5, 6)
            rawA, rawB = RawVec3New(1, 2, 3), RawVec3New(4, 5, 6)
            transform = Engine.GameObject.Find("bench").transform
        )lua",
                       "setup");
    }
};

void run(benchmark::State& bench, const char* body) {
    Fixture f;
    lua_State* L = f.state.lua();
    std::string code = std::string(
                           "local a, b, rawA, rawB, transform, rawTransform, Vector3, RawVec3New = "
                           "a, b, rawA, rawB, transform, rawTransform, Engine.Vector3, RawVec3New\n"
                           "return function() local v for i = 1, ") +
                       std::to_string(kOpsPerIteration) + " do " + body + " end return v end";
    const auto used = timeLuaLoop(bench, L, code, 2000);
    double ops = static_cast<double>(bench.iterations()) * kOpsPerIteration;
    bench.counters["ns_per_op"] =
        benchmark::Counter(ops, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench.counters["cpp_new_per_op"] = static_cast<double>(used.news) / (ops ? ops : 1);
    bench.counters["heap_blocks_per_op"] = static_cast<double>(used.blocks) / (ops ? ops : 1);
}

void vectorAddLayer(benchmark::State& b) {
    run(b, "v = a + b");
}
void vectorAddRaw(benchmark::State& b) {
    run(b, "v = rawA + rawB");
}
void positionReadLayer(benchmark::State& b) {
    run(b, "v = transform.position");
}
void positionReadRaw(benchmark::State& b) {
    run(b, "v = rawTransform.position");
}
void vectorNewLayer(benchmark::State& b) {
    run(b, "v = Vector3.New(i, 2, 3)");
}
void vectorNewRaw(benchmark::State& b) {
    run(b, "v = RawVec3New(i, 2, 3)");
}

}  // namespace

BENCHMARK(vectorAddLayer);
BENCHMARK(vectorAddRaw);
BENCHMARK(positionReadLayer);
BENCHMARK(positionReadRaw);
BENCHMARK(vectorNewLayer);
BENCHMARK(vectorNewRaw);

BENCHMARK_MAIN();
