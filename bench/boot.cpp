// The script host's two costs that the boot and every frame pay, each beside its
// floor in one run:
//   - creating a runtime manager (state, C modules, the engine's and the shell's
//     classes) against a bare state with the standard libraries; "lua_kib" is the
//     Lua heap each leaves, which the time to make and close a state follows;
//   - one frame with 1,000 script-driven components that have "Update", against a
//     raw C API loop calling the same 1,000 functions by registry reference; a frame
//     with 1,000 behaviours that do nothing shows the engine's own share.
// "ns_per_call" of the two pump benchmarks is the figure to compare.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/script/Lua.h"
#include "shell/script/LuaBehaviour.h"
#include "shell/script/LuaManager.h"
#include "shell/script/register/ShellBindings.h"

namespace {

constexpr int kBehaviours = 1000;

engine::EngineOptions quietOptions() {
    return engine::EngineOptions::manual(1);
}

// The tables and their Update functions, the same for both pumps.
const char kTables[] =
    "tables = {}\n"
    "for i = 1, 1000 do\n"
    "  tables[i] = {n = 0, Update = function(self) self.n = self.n + 1 end}\n"
    "end\n";

void BM_CreateLuaManager(benchmark::State& bench) {
    engine::Engine engine(quietOptions());
    auto* go = engine::GameObject::create("Driver");
    for (auto _ : bench) {
        auto* manager = go->addComponent<LuaFramework::LuaManager>(&LuaFramework::registerShellClasses);
        benchmark::DoNotOptimize(manager->lua.get());
        bench.counters["lua_kib"] = lua_gc(manager->lua->lua(), LUA_GCCOUNT, 0);
        engine::GameObject::destroyImmediate(manager);
    }
}
BENCHMARK(BM_CreateLuaManager)->Unit(benchmark::kMicrosecond);

void BM_CreateBareState(benchmark::State& bench) {
    for (auto _ : bench) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        benchmark::DoNotOptimize(L);
        bench.counters["lua_kib"] = lua_gc(L, LUA_GCCOUNT, 0);
        lua_close(L);
    }
}
BENCHMARK(BM_CreateBareState)->Unit(benchmark::kMicrosecond);

void BM_PumpLuaBehaviours(benchmark::State& bench) {
    engine::Engine engine(quietOptions());
    auto* manager = engine::GameObject::create("Driver")->addComponent<LuaFramework::LuaManager>(
        &LuaFramework::registerShellClasses);
    manager->lua->doString(kTables, "tables");
    manager->lua->doString(
        "for i, t in ipairs(tables) do LuaFramework.LuaBehaviour.Create(Engine.GameObject.New('b' .. i), t) "
        "end",
        "attach");
    engine.step();  // first-frame calls out of the way
    for (auto _ : bench) engine.step();
    bench.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(bench.iterations()) * kBehaviours,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    manager->lua->doString("assert(tables[1].n > 0)", "check");
}
BENCHMARK(BM_PumpLuaBehaviours)->Unit(benchmark::kMicrosecond);

// The engine's share of the frame: the same number of behaviours whose calls do nothing.
class IdleBehaviour : public engine::Behaviour {
protected:
    void update() override { benchmark::ClobberMemory(); }
};

void BM_PumpIdleBehaviours(benchmark::State& bench) {
    engine::Engine engine(quietOptions());
    for (int i = 0; i < kBehaviours; ++i) engine::GameObject::create("b")->addComponent<IdleBehaviour>();
    engine.step();
    for (auto _ : bench) engine.step();
    bench.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(bench.iterations()) * kBehaviours,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PumpIdleBehaviours)->Unit(benchmark::kMicrosecond);

// The raw loop as the binding layer's one protected-call path runs it: with the
// traceback handler pushed for every call and the stack restored afterwards.
// The behaviour tables in a raw state, as (Update function, table) registry references.
std::vector<std::pair<int, int>> rawBehaviourRefs(lua_State* L) {
    luaL_loadbuffer(L, kTables, sizeof(kTables) - 1, "tables");
    lua_call(L, 0, 0);
    std::vector<std::pair<int, int>> refs;  // (function, table)
    lua_getglobal(L, "tables");
    for (int i = 1; i <= kBehaviours; ++i) {
        lua_rawgeti(L, -1, i);
        lua_getfield(L, -1, "Update");
        int function = luaL_ref(L, LUA_REGISTRYINDEX);
        int table = luaL_ref(L, LUA_REGISTRYINDEX);
        refs.emplace_back(function, table);
    }
    lua_pop(L, 1);
    return refs;
}

void BM_PumpRawWithHandler(benchmark::State& bench) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    const int handler = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    const auto refs = rawBehaviourRefs(L);
    for (auto _ : bench) {
        for (const auto& [function, table] : refs) {
            const int base = lua_gettop(L);
            lua_checkstack(L, 3);
            lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
            lua_rawgeti(L, LUA_REGISTRYINDEX, function);
            lua_rawgeti(L, LUA_REGISTRYINDEX, table);
            lua_pcall(L, 1, 0, base + 1);
            lua_settop(L, base);
        }
    }
    bench.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(bench.iterations()) * kBehaviours,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    lua_close(L);
}
BENCHMARK(BM_PumpRawWithHandler)->Unit(benchmark::kMicrosecond);

void BM_PumpRawRegistryRefs(benchmark::State& bench) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const auto refs = rawBehaviourRefs(L);
    for (auto _ : bench) {
        for (const auto& [function, table] : refs) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, function);
            lua_rawgeti(L, LUA_REGISTRYINDEX, table);
            if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
        }
    }
    bench.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(bench.iterations()) * kBehaviours,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    lua_close(L);
}
BENCHMARK(BM_PumpRawRegistryRefs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
