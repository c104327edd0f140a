// Heap allocations per frame of a running game, counted on both heaps:
//   - the C heap: the blocks bench/support/HeapCount sees on the main thread (malloc,
//     calloc, realloc and the aligned forms, operator new included), so native code, the
//     C++ library and PUC Lua's default allocator are all seen;
//   - the Lua heap: the state's lua_Alloc is wrapped (lua_getallocf / lua_setallocf),
//     which sees LuaJIT's own allocator too; a check before the count proves the wrapper
//     sees a table being made.
// The frame is the whole frame path of a started game: the engine's step, the runtime
// manager, the script looper (a frame listener, a coroutine waiting one frame at a time,
// one waiting for ever), the callback hub's three channels and "gameTick" raised
// as Driver raises them every frame, and 100 script-driven components with "Update"
// and "LateUpdate". After a warm-up, "malloc_per_frame" and "lua_alloc_per_frame" are
// expected to read 0. The last benchmark is the control: the old per-frame lookup of
// "gameTick" (a new reference every frame), which the counters must see.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "bench/support/HeapCount.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/script/Lua.h"
#include "shell/script/HostLuaDelegate.h"
#include "shell/script/LuaManager.h"
#include "shell/script/register/ShellBindings.h"

namespace {

// ---- the Lua heap --------------------------------------------------------------------

// Counting only inside counted(): the state's set-up and the benchmark library are not frames.
bool gCounting = false;

struct LuaHeapCounter {
    lua_Alloc inner = nullptr;
    void* innerData = nullptr;
    long allocations = 0;  // new blocks and blocks that grow

    static void* alloc(void* ud, void* p, size_t oldSize, size_t newSize) {
        auto* self = static_cast<LuaHeapCounter*>(ud);
        if (newSize > 0 && (!p || newSize > oldSize) && gCounting) {
            ++self->allocations;
        }
        return self->inner(self->innerData, p, oldSize, newSize);
    }
    void install(lua_State* L) {
        inner = lua_getallocf(L, &innerData);
        lua_setallocf(L, &LuaHeapCounter::alloc, this);
    }
    void uninstall(lua_State* L) { lua_setallocf(L, inner, innerData); }
};

// Counts what `body` allocates on both heaps.
template <class F>
std::pair<long, long> counted(LuaHeapCounter& lua, F&& body) {
    const auto before = heapcount::thisThread();
    const long luaAllocs = lua.allocations;
    gCounting = true;
    body();
    gCounting = false;
    return {static_cast<long>((heapcount::thisThread() - before).blocks), lua.allocations - luaAllocs};
}

// Driver's work every frame, without its boot: the hub's channels and "gameTick".
class FrameDriver : public engine::Behaviour {
protected:
    void update() override {
        const float delta = engine::Engine::current().time().deltaTime();
        GameLib::hostLua::HostLuaDelegate::instance().setHostToLuaTickCallBack(delta);
        if (auto* lua = LuaFramework::LuaManager::instance.get()) lua->Call("gameTick", delta);
    }
    void lateUpdate() override {
        GameLib::hostLua::HostLuaDelegate::instance().setCSTOLuaLateCallBack(
            engine::Engine::current().time().deltaTime());
    }
    void fixedUpdate() override {
        GameLib::hostLua::HostLuaDelegate::instance().setCSTOLuaFixedCallBack(
            engine::Engine::current().time().fixedDeltaTime());
    }
};

const char kGame[] = R"lua(
    ticks, hubTicks, lates, fixeds, listened, resumed, updates = 0, 0, 0, 0, 0, 0, 0
    function gameTick(deltaTime) ticks = ticks + 1 end
    local hub = GameLib.hostLua.HostLuaDelegate.initstance
    hub:setLuaToCSTickCallBack(function(dt) hubTicks = hubTicks + 1 end)
    hub:setLuaToCSLateCallBack(function(dt) lates = lates + 1 end)
    hub:setLuaToCSFixedCallBack(function(dt) fixeds = fixeds + 1 end)
    Looper.frame:add(function(dt) listened = listened + 1 end)
    coroutine.start(function() while true do coroutine.waitFrames(1) resumed = resumed + 1 end end)
    coroutine.start(function() coroutine.wait(1e9) error("never due in this benchmark") end)
    for i = 1, 100 do
        LuaFramework.LuaBehaviour.Create(Engine.GameObject.New("b" .. i), {
            Update = function(self) updates = updates + 1 end,
            LateUpdate = function(self) end,
        })
    end
)lua";

struct RunningGame {
    engine::Engine engine{engine::EngineOptions::manual(1)};
    LuaFramework::LuaManager* manager = nullptr;
    LuaHeapCounter heap;

    RunningGame() {
        GameLib::hostLua::HostLuaDelegate::initstance.reset();
        auto* driver = engine::GameObject::create("Driver");
        manager = driver->addComponent<LuaFramework::LuaManager>(&LuaFramework::registerShellClasses);
        manager->loader->addSearchPath(SHELL_SCRIPT_LAYER_DIR);
        manager->lua->start();
        manager->StartLooper();
        driver->addComponent<FrameDriver>();
        manager->lua->doString(kGame, "game");
        heap.install(manager->lua->lua());
        checkCounters();
        for (int i = 0; i < 2000; ++i) engine.step();  // tables, stacks and compiled traces settle
    }
    ~RunningGame() {
        heap.uninstall(manager->lua->lua());
        GameLib::hostLua::HostLuaDelegate::initstance.reset();
    }
    // Both counters must see a table being made, or a zero would prove nothing.
    void checkCounters() {
        auto [mallocs, luaAllocs] =
            counted(heap, [&] { manager->lua->doString("local t = {1, 2, 3} t[10] = {}", "check"); });
        if (luaAllocs == 0) throw std::runtime_error("the Lua heap counter sees nothing");
        if (heapcount::seesMalloc() && mallocs == 0)
            throw std::runtime_error("the malloc counter sees nothing");
    }
};

void report(benchmark::State& bench, long mallocs, long luaAllocs, long frames) {
    bench.counters["malloc_per_frame"] = static_cast<double>(mallocs) / static_cast<double>(frames);
    bench.counters["lua_alloc_per_frame"] = static_cast<double>(luaAllocs) / static_cast<double>(frames);
    bench.counters["mallocs"] = static_cast<double>(mallocs);
    bench.counters["lua_allocs"] = static_cast<double>(luaAllocs);
    bench.counters["counts_malloc"] = heapcount::seesMalloc();
}

void BM_FrameAllocations(benchmark::State& bench) {
    RunningGame game;
    long mallocs = 0, luaAllocs = 0, frames = 0;
    for (auto _ : bench) {
        auto [m, l] = counted(game.heap, [&] { game.engine.step(); });
        mallocs += m;
        luaAllocs += l;
        ++frames;
    }
    report(bench, mallocs, luaAllocs, frames);
    game.manager->lua->doString(
        "assert(ticks > 0 and hubTicks == ticks and lates > 0 and fixeds > 0 and listened > 0 and "
        "resumed > 0 and updates == 100 * ticks, 'every part of the frame ran')",
        "check");
}
BENCHMARK(BM_FrameAllocations)->Unit(benchmark::kMicrosecond);

// The control: "gameTick" looked up afresh every frame, as a new reference.
void BM_FreshGameTickLookup(benchmark::State& bench) {
    RunningGame game;
    engine::script::ScriptState& state = *game.manager->lua;
    long mallocs = 0, luaAllocs = 0, frames = 0;
    for (auto _ : bench) {
        auto [m, l] = counted(game.heap, [&] {
            if (auto f = state.getFunction("gameTick")) f->call(0.016f);
        });
        mallocs += m;
        luaAllocs += l;
        ++frames;
    }
    report(bench, mallocs, luaAllocs, frames);
}
BENCHMARK(BM_FreshGameTickLookup)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
