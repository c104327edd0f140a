#include "engine/script/detail/NativeMemory.h"

#include <algorithm>

#include "engine/script/detail/StateData.h"

namespace engine::script::detail {

namespace {

// Below this the collector's own pace is soon enough; above the cap one object costs no more.
constexpr size_t smallestBytes = size_t{64} * 1024;
constexpr size_t largestStepKib = size_t{16} * 1024;

int stepKib(size_t bytes) {
    return static_cast<int>(std::min(bytes / 1024, largestStepKib));
}

}  // namespace

void noteNativeMemory(lua_State* L, size_t bytes) {
    if (bytes < smallestBytes) return;
    lua_gc(L, LUA_GCSTEP, stepKib(bytes));
    if (StateData* data = stateData(L)) {
        data->owedCycles = 2;
        data->owedBytes = std::max(data->owedBytes, bytes);
    }
}

void payNativeMemory(lua_State* L) {
    StateData* data = stateData(L);
    if (!data || data->owedCycles == 0) return;
    // A step returns 1 when it ends a cycle.
    if (lua_gc(L, LUA_GCSTEP, stepKib(data->owedBytes)) == 1 && --data->owedCycles == 0) data->owedBytes = 0;
}

}  // namespace engine::script::detail
