#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class Log;

// The one hand-over from other threads to the main thread. Any thread posts a task;
// the engine drains the queue at one fixed point of its frame (Engine::step), so a
// worker's result reaches scene objects and Lua only there. Tasks run outside the
// lock: a task may post again, and that task runs in the next drain.
class MainThreadQueue {
public:
    using Task = std::function<void()>;

    // For posters that may outlive the queue (a script state kept past its engine):
    // posting through a handle is dropped once the queue is destroyed.
    class Handle {
    public:
        Handle() = default;
        void post(Task task) const;  // any thread
        explicit operator bool() const { return link_ != nullptr; }

    private:
        friend class MainThreadQueue;
        struct Link;
        std::shared_ptr<Link> link_;
    };

    MainThreadQueue();
    ~MainThreadQueue();
    // Main thread.
    Handle handle() const;

    // Any thread. Tasks posted after close() are dropped (the engine is going away).
    void post(Task task);
    // Main thread: runs what was posted up to now, in posting order, each guarded so
    // that one failing task never skips the others. Returns how many ran.
    size_t drain(Log& log);
    // Runs what is left once more, then drops every later post.
    void close(Log& log);
    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<Task> tasks_;
    std::vector<Task> running_;  // kept between drains so steady-state frames do not allocate
    bool closed_ = false;
    std::shared_ptr<Handle::Link> link_;
    bool draining_ = false;  // main thread only
};

}  // namespace engine
