#pragma once

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class Engine;

// The engine's one Asio io thread: it completes the asynchronous connects and sends of every
// socket. Started on the first use as an owned thread of the engine, so it is stopped and
// joined when the engine shuts down. Holders keep the context alive (their sockets must not
// outlive it), not the thread.
class IoThread {
public:
    // Something with operations on the context. When the engine shuts down, the io thread calls
    // abort() on each one still alive, then finishes what that cancelled and ends.
    class User {
    public:
        virtual ~User() = default;
        virtual void abort() = 0;  // io thread
    };

    // The running io thread of `engine`, started if there is none. Main thread. Throws
    // std::logic_error once the engine has shut down.
    static std::shared_ptr<IoThread> of(Engine& engine);

    asio::io_context& context() { return context_; }
    void add(std::weak_ptr<User> user);  // any thread
    // Runs `task` on the io thread; once the thread has ended the task is dropped at once, so
    // that nothing it holds waits forever in a context that no longer runs. Any thread.
    template <class F>
    void post(F&& task) {
        std::lock_guard lock(usersMutex_);
        if (!ended_) asio::post(context_, std::forward<F>(task));
    }

private:
    void abortUsers();

    asio::io_context context_{1};
    std::mutex usersMutex_;
    std::vector<std::weak_ptr<User>> users_;
    bool ended_ = false;  // guarded by usersMutex_
};

}  // namespace engine
