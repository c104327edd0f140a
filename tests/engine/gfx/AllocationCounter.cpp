/*
 * Replaces the global new and delete so that heap allocations can be counted per thread. The
 * replacements add to a thread-local total while at least one counter is alive, and a counter
 * reports the growth since it was built. Build, read and destroy a counter on the same thread.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
// Runs on and is not reset, so nested counters work by subtracting their own starting value.
thread_local size_t allocations = 0;
thread_local int counters = 0;

void* allocate(size_t size) {
    if (counters > 0) ++allocations;
    // malloc may return null for size 0, but operator new has to return a real pointer, so one
    // byte is requested.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

AllocationCounter::AllocationCounter() : start_(allocations) {
    ++counters;
}
AllocationCounter::~AllocationCounter() {
    --counters;
}
size_t AllocationCounter::count() const {
    return allocations - start_;
}

void* operator new(size_t size) {
    return allocate(size);
}
void* operator new[](size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
// The nothrow forms too: libraries that allocate with them free through the plain delete above,
// which the sanitizers check against the allocation's own kind.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    // Counted like the throwing form, but failure comes back as null.
    if (counters > 0) ++allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    if (counters > 0) ++allocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
