#include "bench/support/HeapCount.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Initial-exec: the counters live in the executable's static TLS block, which is set up
// before any malloc of a new thread, so touching them inside malloc never allocates.
__attribute__((tls_model("initial-exec"))) thread_local uint64_t tNews = 0;
__attribute__((tls_model("initial-exec"))) thread_local uint64_t tBlocks = 0;
__attribute__((tls_model("initial-exec"))) thread_local heapcount::BlockWatcher tWatcher = nullptr;
// Set by operator new around its malloc, so that the watcher hears of new's caller.
__attribute__((tls_model("initial-exec"))) thread_local void* tNewCaller = nullptr;

// Keeps new's caller for the malloc below it, and clears it on the way out.
struct NewCaller {
    explicit NewCaller(void* caller) { tNewCaller = caller; }
    ~NewCaller() { tNewCaller = nullptr; }
    NewCaller(const NewCaller&) = delete;
    NewCaller& operator=(const NewCaller&) = delete;
};

[[maybe_unused]] void blockMade(void* caller) {
    ++tBlocks;
    if (tWatcher) tWatcher(tNewCaller ? tNewCaller : caller);
}

void* allocate(std::size_t size, void* caller) {
    ++tNews;
    NewCaller scope(caller);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align, void* caller) {
    ++tNews;
    NewCaller scope(caller);
    const auto alignment = static_cast<std::size_t>(align);
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    if (void* p = std::aligned_alloc(alignment, rounded ? rounded : alignment)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace heapcount {

Counts thisThread() {
    return {tNews, tBlocks};
}

void watchThisThread(BlockWatcher watcher) {
    tWatcher = watcher;
}

}  // namespace heapcount

// ---- operator new and delete ---------------------------------------------------------
// GCC takes free() of memory from a replaced operator new for a mismatch; here both are ours.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    return allocate(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size) {
    return allocate(size, __builtin_return_address(0));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++tNews;
    NewCaller scope(__builtin_return_address(0));
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++tNews;
    NewCaller scope(__builtin_return_address(0));
    return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return allocateAligned(size, align, __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return allocateAligned(size, align, __builtin_return_address(0));
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

// ---- the C heap ----------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BENCH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define BENCH_SANITIZED 1
#endif
#endif

#if defined(BENCH_SANITIZED)
bool heapcount::seesMalloc() {
    return false;
}
#else
bool heapcount::seesMalloc() {
    return true;
}

// glibc's own entry points behind counting wrappers: native code, the C++ library and PUC
// Lua's default allocator are all seen.
extern "C" {
// NOLINTBEGIN(bugprone-reserved-identifier): glibc's names for them
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
// NOLINTEND(bugprone-reserved-identifier)

void* malloc(size_t size) {
    blockMade(__builtin_return_address(0));
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    blockMade(__builtin_return_address(0));
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    if (size > 0) blockMade(__builtin_return_address(0));
    return __libc_realloc(p, size);
}
void free(void* p) {
    __libc_free(p);
}
void* aligned_alloc(size_t alignment, size_t size) {
    blockMade(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}
void* memalign(size_t alignment, size_t size) {
    blockMade(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    blockMade(__builtin_return_address(0));
    void* p = __libc_memalign(alignment, size);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}
#endif
