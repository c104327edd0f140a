#pragma once

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <utility>

namespace engine {

// The shared pool for background jobs. Jobs never touch scene objects or Lua;
// they publish plain results that the main thread picks up in its frame.
class WorkerPool {
public:
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();

    template <class F>
    void post(F&& job) {
        asio::post(pool_, std::forward<F>(job));
    }
    asio::thread_pool& pool() { return pool_; }
    unsigned size() const { return size_; }
    // Waits for every posted job; the pool takes no more afterwards.
    void join();

private:
    unsigned size_;
    asio::thread_pool pool_;
};

}  // namespace engine
