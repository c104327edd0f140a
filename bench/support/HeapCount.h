#pragma once

#include <cstdint>

// Heap allocations of the calling thread, for the benchmarks' "allocations per …" counters.
// Linking bench_support into a benchmark replaces the global operator new family and, outside
// sanitizer builds (which bring their own allocator), interposes malloc, calloc, realloc and
// the aligned forms. Counts are per thread, so counting costs no shared cache line and a
// benchmark's other threads do not blur its figure.
namespace heapcount {

struct Counts {
    uint64_t news = 0;    // operator new and new[] of every form
    uint64_t blocks = 0;  // new or growing C heap blocks, operator new's included; 0 when !seesMalloc()

    Counts operator-(const Counts& earlier) const { return {news - earlier.news, blocks - earlier.blocks}; }
};

// What this thread has allocated since it started.
Counts thisThread();
// Whether `blocks` is counted in this build.
bool seesMalloc();

// Called for every block counted in `blocks` on the thread that set it, with the return
// address into the code that asked for the block (the caller of operator new, or of malloc
// when called directly). It runs inside the allocator: it must not allocate.
using BlockWatcher = void (*)(void* caller);
// nullptr stops watching. Per thread, like the counts.
void watchThisThread(BlockWatcher watcher);

}  // namespace heapcount
