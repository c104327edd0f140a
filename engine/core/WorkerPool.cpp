/*
 * Sizes the thread pool and joins it before it is destroyed.
 */
#include "engine/core/WorkerPool.h"

#include <algorithm>
#include <thread>

namespace engine {

namespace {
unsigned chooseSize(unsigned requested) {
    if (requested > 0) return requested;
    // An unknown core count is reported as 0 and becomes 2.
    return std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
}
}  // namespace

WorkerPool::WorkerPool(unsigned threads) : size_(chooseSize(threads)), pool_(size_) {}

WorkerPool::~WorkerPool() {
    // Lets posted jobs finish; the destructor of asio's pool alone would stop it and drop waiting
    // ones.
    join();
}

void WorkerPool::join() {
    pool_.join();
}

}  // namespace engine
